// The player's own music: audio files in <data-dir>/music join the catalogue with their
// tempo and first beat found by analysis (or set by a sidecar file), stretched once to a
// whole-number tempo when needed, a category by tempo and a save id from their audio.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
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
    static constexpr double minSeconds = 30.0;     // shorter files are skipped
    static constexpr double maxSeconds = 3600.0;   // longer files are skipped
    static constexpr int edmFromBpm = 120;         // this tempo and faster counts as EDM
    static constexpr int firstSaveID = 1000;       // imports' save ids lie above the built-in ones
    static constexpr int saveIDRange = 900000;
    static constexpr double wholeTolerance = 0.015;  // bpm: the fit's own precision; closer is whole
    // Analysis records: a new version analyses every import again (3: the tracked beat grid;
    // 4: the level a third off the tracker's, off-beat bass, and beats that move in the song).
    static constexpr int version = 4;
    static constexpr int indexVersion = 2;  // the identity index, apart from the analysis
    // A file is imported once its modification time is this old and it did not change while read.
    static constexpr double settledSeconds = 2.0;
    static constexpr const char* indexFile = "index.json";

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

    // What the cache remembers of each file of the music folder: the identity found for a file
    // of that length and time, and the hash each identity's save id comes from.
    struct Index {
        struct File {
            long long size = 0;
            long long mtimeNs = 0;
            uint64_t identity = 0;
        };
        std::map<std::string, File> files;        // by file name in the music folder
        std::map<uint64_t, uint64_t> saveHashes;  // identity -> save hash
        bool found = false;                       // read from disk (false: a first launch, or damaged)
    };

    // One file of the music folder.
    struct Entry {
        std::string source;     // the file in the music folder
        std::string title;      // shown name, from the file name or the sidecar
        std::string key;        // identity and sidecar: the cache's name for it (set by Prepare)
        long long size = 0;     // length and modification time when scanned
        long long mtimeNs = 0;
        // Hash of the decoded audio (tags excluded); known from the index when the file is unchanged.
        std::optional<uint64_t> identity;
        // What the save id comes from: the identity, or for a song imported before identities
        // existed the hash of its whole file, so its progress stays where it was.
        std::optional<uint64_t> saveHash;
        bool legacyRecords = false;  // the cache holds records of the old naming newer than the file
        int saveID = 0;
        std::string sidecar;    // the sidecar's text ("" when none)
        // Sidecar overrides (<stem>.json next to the file: "bpm", "beatOffset", "category", "name").
        std::optional<int> bpm;
        std::optional<float> beatOffset;
        std::optional<PossibleTypes> category;
        // Filled by Prepare.
        std::string audio;      // what plays: the source or its stretched copy in the cache
        std::shared_ptr<const std::string> audioBytes;  // the stretched copy when it could not be cached
        Analysis analysis;
    };

    // The settled audio files of <dataDir>/music in name order, with their sidecars, and their
    // identities where `index` (of the cache at `cacheDir`) knows the file unchanged. Reads no audio.
    static std::vector<Entry> Scan(const std::string& dataDir, const std::string& cacheDir, const Index& index);
    // Finds the identity when unknown (one streaming decode), then analyses (or reads the
    // cached analysis of) one entry; false with one log line when the file cannot be decoded,
    // is too short or too long, or changed while it was read.
    static bool Prepare(Entry& entry, const std::string& cacheDir, const Index& index);
    // Save ids of prepared entries: unique, none in `takenIDs`, the same for the same audio
    // under any name or tags.
    static void AssignSaveIDs(std::vector<Entry*>& entries, const std::set<int>& takenIDs);
    // Tempo, offset and category of decoded audio; `stretched` receives the audio at the whole
    // tempo when it had to change. Nullopt with `error` when no steady beat is found.
    static std::optional<Analysis> Analyze(const engine::AudioData& audio, std::string& error,
                                           engine::AudioData* stretched = nullptr);
    static PossibleTypes CategoryOf(int bpm) { return bpm >= edmFromBpm ? PossibleTypes::EDM : PossibleTypes::Pop; }
    // A song record for a prepared entry (its clip is loaded later).
    static Song ToSong(const Entry& entry);
    static bool IsAudioFile(const std::string& path);

    // The hash of a file's decoded audio: its rate, channels and 16-bit samples, read in blocks.
    static std::optional<uint64_t> AudioIdentity(const std::string& path, std::string& error);
    // The cache's index of identities; an unreadable or damaged one reads as empty.
    static Index ReadIndex(const std::string& cacheDir);
    static bool WriteIndex(const std::string& cacheDir, const Index& index);
    // An import record's analysis; false with `warning` (one line naming the file, the record
    // and the field) for a damaged record or a value out of range.
    static bool ReadRecord(const std::string& text, const std::string& fileName, Analysis& analysis,
                           std::optional<uint64_t>& saveHash, std::string& warning);
    static std::string ImportsDir(const std::string& cacheDir);
};

}  // namespace game
