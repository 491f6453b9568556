// The player's own music: audio files in <data-dir>/music join the catalogue with their
// tempo and first beat found by analysis (or set by a sidecar file), stretched once to a
// whole-number tempo when needed, a category by tempo and a save id from their content.
#pragma once
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioFile.h"
#include "game/audio/Song.h"

namespace game {

class MusicImport {
public:
    static constexpr double minSeconds = 30.0;    // shorter files are skipped
    static constexpr int edmFromBpm = 120;         // this tempo and faster counts as EDM
    static constexpr int firstSaveID = 1000;       // imports' save ids lie above the built-in ones
    static constexpr int saveIDRange = 900000;
    static constexpr double wholeTolerance = 0.015;  // bpm: the fit's own precision; closer is whole
    static constexpr int version = 1;

    // What analysis finds in a recording.
    struct Analysis {
        double measuredBpm = 0.0;
        int bpm = 0;                // the whole tempo the song plays at
        double stretch = 1.0;       // the tempo factor applied to reach it
        double firstBeat = 0.0;     // seconds from the start of the (stretched) audio
        float beatOffset = 0.0f;    // Song.beatOffset: the grid relative to the clip, in beats
        PossibleTypes category = PossibleTypes::Pop;
        double seconds = 0.0;
        int eventsUsed = 0;
        // For a drifting song warped onto its grid: (seconds in the file, seconds played) key
        // points; between them time maps linearly, after the last at the same rate as the file.
        std::vector<std::pair<double, double>> warp;
    };

    // One file of the music folder.
    struct Entry {
        std::string source;     // the file in the music folder
        std::string title;      // shown name, from the file name or the sidecar
        std::string key;        // hash of content and sidecar: the cache's name for it
        uint64_t contentHash = 0;
        int saveID = 0;
        // Sidecar overrides (<stem>.json next to the file: "bpm", "beatOffset", "category", "name").
        std::optional<int> bpm;
        std::optional<float> beatOffset;
        std::optional<PossibleTypes> category;
        // Filled by Prepare.
        std::string audio;      // what plays: the source or its stretched copy in the cache
        Analysis analysis;
    };

    // The audio files of <dataDir>/music in name order, hashed, with their sidecars and
    // save ids (unique, none in `takenIDs`, the same for the same content under any name).
    static std::vector<Entry> Scan(const std::string& dataDir, const std::set<int>& takenIDs);
    // Analyses (or reads the cached analysis of) one entry; false with one log line when the
    // file cannot be decoded or is too short.
    static bool Prepare(Entry& entry, const std::string& cacheDir);
    // Tempo, offset and category of decoded audio; `stretched` receives the audio at the whole
    // tempo when it had to change. Nullopt with `error` when no steady beat is found.
    static std::optional<Analysis> Analyze(const engine::AudioData& audio, std::string& error,
                                           engine::AudioData* stretched = nullptr);
    static PossibleTypes CategoryOf(int bpm) { return bpm >= edmFromBpm ? PossibleTypes::EDM : PossibleTypes::Pop; }
    // A song record for a prepared entry (its clip is loaded later).
    static Song ToSong(const Entry& entry);
    static bool IsAudioFile(const std::string& path);
};

}  // namespace game
