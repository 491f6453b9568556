// The music whose pitch follows the game's time multiplier.
#pragma once

namespace game {

class MusicPitch {
public:
    virtual ~MusicPitch() = default;
    virtual void SetMusicPitch(float pitch) = 0;
};

}  // namespace game
