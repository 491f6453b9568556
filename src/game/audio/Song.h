// A song of the catalogue: its music, tempo and beat offset, category and save identity,
// read from assets/songs.json and checked where it enters.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace game {

// The song categories of the music shop; the player's own music has one of its own.
enum class PossibleTypes { Pop = 0, EDM = 1, Yours = 2 };

struct Song {
    std::shared_ptr<engine::AudioClip> song;  // the music; null plays nothing
    std::string name;                         // display name
    std::string audio;                        // where the music comes from (see SongCatalogue)
    std::string coverSprite;                  // cover picture, relative to the assets folder
    int bpm = 120;
    float beatOffset = 0.0f;  // the beat grid's position relative to the clip's start, in beats
    PossibleTypes category = PossibleTypes::Pop;
    int saveID = 0;  // stable identity in saved progress
    double seconds = 0.0;  // the music's length while its clip is still being made
    bool own = false;  // the player's own music: free, no advertisement unlocks it
};

// The song list of the game, read from a JSON file. Bad records stop the start: Error()
// names the file, the record and the field. Music that cannot be read drops its song.
class SongCatalogue {
public:
    static constexpr int minBpm = 30;
    static constexpr int maxBpm = 300;
    // Audio references of this form are made in memory at start ("generated:clicktrack-120").
    static constexpr const char* generatedPrefix = "generated:";

    // Parses and checks the records; no music is loaded. On failure returns nullopt and
    // sets `error` to one line.
    static std::optional<std::vector<Song>> Parse(const std::string& text, const std::string& fileName,
                                                  std::string& error);
    // Reads the file, checks it and loads each song's music (files relative to assetsDir).
    static std::optional<std::vector<Song>> Load(const std::string& path, const std::string& assetsDir,
                                                 std::string& error);
    // Loads the music of every song; songs whose music cannot be had are dropped with a log line.
    static void LoadMusic(std::vector<Song>& songs, const std::string& assetsDir);
};

}  // namespace game
