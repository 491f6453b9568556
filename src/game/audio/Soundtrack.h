// The built-in soundtrack and effect sounds: patterns from assets/music rendered once into
// OGG files in the cache (named by a hash of their content, so a changed pattern re-renders
// only its song) on worker threads, plus the player's own music from <data-dir>/music. The
// song list needs only the imports; the built-in songs and effects render meanwhile. Each
// cached file has a side record that tells a damaged one, which is made again; music that
// cannot be cached plays from memory, and the player is told once.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/MusicRenderer.h"
#include "game/audio/MusicImport.h"
#include "game/audio/Song.h"
#include "game/audio/SongPattern.h"
#include "platform/KeyValueStore.h"

namespace game {

class Soundtrack {
public:
    static constexpr const char* catalogueFile = "music/catalogue.json";
    static constexpr const char* effectNames[] = {"click", "coin", "gem", "die", "firework", "treasure"};
    // Bumped when rendering changes in a way that must refresh every cached file.
    // A new version renders every song again (2: mastered to the target loudness).
    static constexpr int renderVersion = 2;

    struct Result {
        std::vector<Song> songs;  // built-in songs in catalogue order, then the imports
        std::map<std::string, std::shared_ptr<engine::AudioClip>> effects;
        int rendered = 0;  // files rendered or analysed now
        int reused = 0;    // files found in the cache
        int inMemory = 0;  // songs and effects that could not be cached and play from memory
        // What was still being made when the list was taken, in the order it is made: a song
        // of `songs` (its clip null until then) or an effect (`song` -1, its name).
        struct Later {
            int song = -1;
            std::string effect;
            size_t job = 0;
            bool import = false;  // one of the player's files, analysed after the list was taken
        };
        std::vector<Later> later;
    };

    // Reads and checks the catalogue and the patterns, then renders what the cache lacks on
    // worker threads (0: one per usable core, at most 2): the effects, then song `firstSong` of
    // the catalogue (-1: none first), the imports, then the rest. Null with `error` (one line
    // naming the file, the record and the field) for bad data.
    static std::unique_ptr<Soundtrack> Begin(const std::string& assetsDir, const std::string& dataDir,
                                             std::string& error, int threads = 0, int firstSong = -1);
    ~Soundtrack();
    Soundtrack(const Soundtrack&) = delete;
    Soundtrack& operator=(const Soundtrack&) = delete;

    // 0 … 1 over the work of this launch (1 at once when everything is cached), moving as
    // each song renders.
    float Progress() const;
    // What the work waits for now, e.g. "Preparing songs 3/16".
    std::string Status() const;
    bool Done() const;
    // Waits until the work is done or `limit` has passed, whichever is first: a caller that
    // polls each frame leaves the processors to the workers meanwhile. True when done.
    bool WaitDone(std::chrono::milliseconds limit) const;
    // Waits for the workers and loads the clips. Songs whose music could not be made are left
    // out with a log line.
    Result Finish();

    // The imports are analysed (the song list can be made).
    bool ImportsDone() const;
    // Waits for the imports the cache holds, then lists every song: built-in ones still rendering
    // come with their length and no clip, imports still to be analysed with their name from the
    // tags and no clip nor save id (pendingSaveID); both are named in `later` with the effects.
    Result List();
    // An import of `later` once its job is done: its song (with its clip and save id) or false
    // when it cannot be used or is the same music as a song already listed (its entry goes); a
    // failure is posted on the notice board here, once. The cache's index learns of it. Called
    // on the game's thread, in the order of `later` for a run that must repeat.
    bool TakeImport(size_t job, Song& song);
    // One job of `later`: done, its progress 0 … 1, a wait for it, and its clip once done (null
    // when its music could not be made).
    bool JobDone(size_t job) const;
    float JobProgress(size_t job) const;
    void WaitJob(size_t job) const;
    std::shared_ptr<engine::AudioClip> JobClip(size_t job);
    // Songs and effects made this launch that play from memory (the cache could not be written).
    int InMemory() const;
    // Stops the work: the renderings under way end within a block, the rest is not started.
    void Cancel();

    // Everything at once: the catalogue, the imports and the progress-key move in the store.
    // Null (with `error`) for bad asset data.
    static std::optional<Result> Load(const std::string& assetsDir, const std::string& dataDir,
                                      platform::KeyValueStore& store, std::string& error);

    // Where the cache lives, and the truth tag written into each rendered song.
    static std::string CacheDir(const std::string& dataDir);
    static std::string TruthTag(int bpm, double firstBeatSeconds);
    static bool ReadTruthTag(const std::string& tag, double& bpm, double& firstBeatSeconds);

private:
    enum class Work { None, Verify, Render };
    struct Job {
        std::string id;     // file stem
        std::string file;   // the OGG in the cache
        std::string soundFont;
        std::optional<SongPattern> pattern;  // what the file is rendered from (null: an import)
        std::optional<MusicImport::Entry> import;
        Work work = Work::None;
        std::shared_ptr<const std::string> memory;  // the rendering, when it could not be cached
        bool isEffect = false;
        bool ok = false;
        bool late = false;   // an import analysed after the song list is taken
        bool taken = false;  // a late import handed to the song list
        long long weight = 0;    // its share of the launch's work, in frames of audio
        // Frames rendered so far and whether it is done, read by the game while it runs.
        std::shared_ptr<std::atomic<long long>> framesDone = std::make_shared<std::atomic<long long>>(0);
        std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    };
    Result Collect(bool all);
    // What the cache's index should hold now: what the files done tell, the old index's word for
    // the rest.
    MusicImport::Index IndexNow() const;
    bool Settled(const Job& job) const { return !job.late || job.taken || joined; }
    std::shared_ptr<engine::AudioClip> ClipOf(const Job& job, Result* r);
    Soundtrack() = default;
    void Work();
    void RunJob(Job& job);
    void Render(Job& job);
    bool VerifyCached(Job& job);

    std::vector<Job> jobs;
    std::vector<SongPattern> songPatterns;  // in catalogue order, jobs[i] for i < size
    std::vector<size_t> pending;
    std::atomic<size_t> nextPending{0};
    std::atomic<size_t> donePending{0};
    mutable std::mutex doneMutex;
    mutable std::condition_variable doneChanged;
    std::atomic<size_t> doneSongs{0};  // of the pending jobs that are songs, not effects
    size_t pendingSongs = 0;
    long long workTotal = 0;
    std::atomic<bool> fontDone{false};
    std::atomic<bool> fontLoading{false};
    std::atomic<bool> cancelled{false};
    std::vector<size_t> importJobs;  // imports the song list waits for (the cache has them)
    std::set<int> usedIDs;            // save ids of the listed songs
    std::set<uint64_t> listedIdentities;
    std::vector<std::thread> workers;
    // One loaded sound font for all the workers' renderings, loaded by the first that needs it.
    std::once_flag fontOnce;
    std::shared_ptr<engine::MusicRenderer::FontHold> font;
    std::string dataDir;
    std::set<int> builtInIDs;
    MusicImport::Index importIndex;
    mutable MusicImport::Claims importClaims;  // one song for files of the same audio
    bool cacheUsable = true;  // the cache folder exists or could be made
    bool finished = false;
    bool joined = false;  // the workers are done and joined
};

}  // namespace game
