// The player's own music: audio files in <data-dir>/music and its sub-folders join the catalogue,
// free, in a category of their own, named by their tags, with their tempo and first beat found
// by analysis (or set by a sidecar file) and a save id from their audio. What plays is a prepared
// copy: at a whole-number tempo and mastered to the loudness of the built-in songs. Every step
// reads the file in blocks, so an hour of music never has to fit in memory.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioFile.h"
#include "engine/audio/SampleStream.h"
#include "game/audio/Song.h"
#include "game/core/MusicShop.h"

namespace game {

class MusicImport {
public:
    static constexpr double minSeconds = 30.0;     // shorter files are skipped
    static constexpr double maxSeconds = 3600.0;   // longer files are skipped
    static constexpr int edmFromBpm = 120;         // this tempo and faster counts as EDM
    static constexpr int firstSaveID = 1000;       // imports' save ids lie above the built-in ones
    static constexpr int saveIDRange = 900000;
    // The save id of an entry still being prepared: outside every real one, and never saved.
    static constexpr int pendingSaveID = MusicShop::pendingSaveID;
    static constexpr double wholeTolerance = 0.015;  // bpm: the fit's own precision; closer is whole
    // Analysis records: a new version analyses every import again (3: the tracked beat grid;
    // 4: the level a third off the tracker's, off-beat bass, beats that move in the song, and
    // every import playing from a mastered copy; 5: the gain found on limited trial passes).
    static constexpr int version = 5;
    static constexpr int indexVersion = 2;  // the identity index, apart from the analysis
    // A file is imported once its modification time is this old and it did not change while read.
    static constexpr double settledSeconds = 2.0;
    static constexpr const char* indexFile = "index.json";
    // Vorbis lifts true peaks by up to ~0.6 dB; the master leaves that much under the ceiling.
    static constexpr double encoderPeakRoomDb = 0.7;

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
        // The mastering of the copy that plays (zero when none was made).
        double lufs = 0.0;          // integrated loudness of the encoded copy
        double truePeakDbtp = 0.0;  // its true peak
        double gainDb = 0.0;
        double limitingDb = 0.0;
        double shortfallLu = 0.0;   // under the target to keep the limiter within its cap
        bool limiterCapBound = false;  // the limiter took its whole cap: the shortfall is the cap's
    };

    // What a sidecar fixes, so analysis need not find it.
    struct Fixed {
        std::optional<int> bpm;
        std::optional<float> beatOffset;
    };

    // Identities taken by the files prepared so far this launch: a second file of the same
    // audio becomes no second song. Shared by the preparation workers.
    class Claims {
    public:
        // True for the first claim of `identity`; `owner` names the claimant (its Entry.order).
        bool Claim(uint64_t identity, int owner = -1) {
            std::lock_guard<std::mutex> lock(mutex);
            return taken.emplace(identity, owner).second;
        }
        // The claimant of `identity` (-1 when unclaimed or unnamed).
        int Owner(uint64_t identity) {
            std::lock_guard<std::mutex> lock(mutex);
            auto it = taken.find(identity);
            return it == taken.end() ? -1 : it->second;
        }

    private:
        std::mutex mutex;
        std::map<uint64_t, int> taken;
    };

    // What the cache remembers of each file of the music folder: the identity found for a file
    // of that length and time, and the hash each identity's save id comes from.
    struct Index {
        struct File {
            long long size = 0;
            long long mtimeNs = 0;
            uint64_t identity = 0;  // 0 when it could not be decoded
            std::string failure;    // why it cannot be used ("" when it can); said once
        };
        std::map<std::string, File> files;        // by path in the music folder
        std::map<uint64_t, uint64_t> saveHashes;  // identity -> save hash
        bool found = false;                       // read from disk (false: a first launch, or damaged)
    };

    // One file of the music folder.
    struct Entry {
        std::string source;     // the file in the music folder
        std::string name;       // its path in the music folder ("/" between folders)
        std::string title;      // shown name: the sidecar's, the tags' or the file name's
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
        // Why it cannot be used: "too short", "no steady beat", "cannot be decoded", "too long";
        // set by Prepare, or by Scan when the index knows the unchanged file failed before.
        std::string failure;
        bool duplicate = false;  // the same audio as a file prepared before it this launch
        int order = -1;          // the caller's number for it (names the claimant of an identity)
        // Whether Prepare posts a failure on the notice board itself (false: the caller does,
        // when the song list learns of it).
        bool postFailure = true;
        bool stopped = false;    // Prepare was stopped before it finished; nothing was kept
        // How far Prepare is, 0 … 1, read by the game while it runs (null: not told).
        std::shared_ptr<std::atomic<float>> progress;
    };

    // The settled audio files of <dataDir>/music and its sub-folders in path order, with their sidecars, and their
    // identities where `index` (of the cache at `cacheDir`) knows the file unchanged. Reads no audio.
    static std::vector<Entry> Scan(const std::string& dataDir, const std::string& cacheDir, const Index& index);
    // Finds the identity when unknown (one streaming decode), then analyses and prepares (or
    // reads the cached analysis and copy of) one entry; false with one log line when the file
    // cannot be decoded, is too short or too long, or changed while it was read; the first time
    // a file cannot be used its name and reason are posted on the notice board. With `claims`,
    // a file whose audio another file already claimed is marked a duplicate and left.
    // A set `stop` ends the work within a block: false, `stopped` set, no file written.
    static bool Prepare(Entry& entry, const std::string& cacheDir, const Index& index, Claims* claims = nullptr,
                        const std::atomic<bool>* stop = nullptr);
    // Whether Prepare would take the entry from the cache at once: its identity known, and a
    // readable record and sealed copy of its analysis there.
    static bool Cached(const Entry& entry, const std::string& cacheDir);
    // The notice that names a file that cannot be used, and why.
    static std::string FailureNotice(const Entry& entry);
    // The cache's name for an identity's analysis with this sidecar.
    static std::string KeyOf(uint64_t identity, const std::string& sidecar);
    // Save ids of prepared entries: unique, none in `takenIDs`, the same for the same audio
    // under any name or tags.
    static void AssignSaveIDs(std::vector<Entry*>& entries, const std::set<int>& takenIDs);
    // Tempo, offset and category of decoded audio; `stretched` receives the audio at the whole
    // tempo when it had to change. Nullopt with `error` when no steady beat is found.
    static std::optional<Analysis> Analyze(const engine::AudioData& audio, std::string& error,
                                           engine::AudioData* stretched = nullptr);
    // The same for audio read block by block: a pass feeds the tracker and the loudness meter;
    // when the tempo must change, or `prepared` is given, more passes make what plays (at the
    // whole tempo, and mastered when `master` with its true peak `peakRoomDb` under -1 dBTP for
    // the encoder's overshoot), handed to `prepared` block by block.
    static std::optional<Analysis> Analyze(engine::SampleStream& audio, std::string& error,
                                           const engine::SampleStream::Sink& prepared, bool master,
                                           const Fixed& fixed = {}, double peakRoomDb = encoderPeakRoomDb);
    // The failure's short reason in an error line of Analyze or the decoder.
    static std::string ReasonOf(const std::string& error);
    static PossibleTypes CategoryOf(int bpm) { return bpm >= edmFromBpm ? PossibleTypes::EDM : PossibleTypes::Pop; }
    // A song record for a prepared entry (its clip is loaded later).
    static Song ToSong(const Entry& entry);
    static bool IsAudioFile(const std::string& path);

    // The hash of a file's decoded audio: its rate, channels and 16-bit samples, read in blocks.
    // With `progress`, its share `share` of 0 … 1 fills as the file is read.
    static std::optional<uint64_t> AudioIdentity(const std::string& path, std::string& error,
                                                 const std::atomic<bool>* stop = nullptr,
                                                 std::atomic<float>* progress = nullptr, float share = 0.0f);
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
