// A part that follows the song's timing: told the whole beats of the song and of the pause
// before it each time a song is chosen (the beat itself is on the audio handler).
#pragma once

namespace game {

class SongTimingFollower {
public:
    virtual ~SongTimingFollower() = default;
    virtual void FollowSongTiming(int beatsPerSong, int beatsPerWait) = 0;
};

}  // namespace game
