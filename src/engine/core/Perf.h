// Frame profiler: per-frame times of the loop's phases, named marks (counts and the time spent
// in scopes), timeline events, resident memory samples and labelled sections of a run.
// Off unless enabled; buffers are sized once, so a frame never allocates. Report() builds JSON.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Perf {
public:
    // The frame's phases in loop order. Input..End are the game's CPU time (thread clock);
    // Render and Present are wall time, since the GPU driver works on threads of its own.
    enum class Phase : uint8_t { Input, Fixed, Update, Routines, Late, End, Render, Present, Count };
    static constexpr size_t phaseCount = static_cast<size_t>(Phase::Count);
    static constexpr size_t maxCounters = 8;
    static constexpr size_t maxSections = 64;
    static constexpr int memoryEvery = 30;  // frames between two resident-memory samples
    static constexpr size_t worstFrames = 40;  // the slowest frames listed whole in the report

    // A counter that marks frames: `apart` ones (work behind a transition) take their frames
    // out of the run figures, which then list them separately.
    enum class Kind : uint8_t { InRun, Apart };

    struct Stats {
        size_t count = 0;
        double median = 0.0, p99 = 0.0, max = 0.0;
    };
    // Median, 99th percentile (nearest rank) and maximum; sorts `values`.
    static Stats Summarise(std::vector<double>& values);

    static void Enable(size_t frameCapacity = size_t{1} << 16);
    static bool Enabled() { return enabled; }
    static void Reset();  // off, every recording dropped (registered counters stay)
    static void ForgetCounters();  // tests only: the ids callers keep go stale

    // Frame loop hooks.
    static void BeginFrame();
    static void EndFrame();
    static void Begin(Phase p);
    static void End(Phase p);

    // Named counters; registering allocates, so do it once (a static in the caller).
    // Returns -1 once all slots are taken; Add and Scope ignore -1.
    static int Counter(std::string_view name, Kind kind = Kind::InRun);
    static void Add(int counter, int n = 1);
    // Counts one and adds the thread CPU time between construction and destruction.
    class Scope {
    public:
        explicit Scope(int counter);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int id;
        double start = 0.0;
        bool opened = false;     // counted among its counter's open scopes
        bool outermost = false;  // only the outermost scope of a counter adds its time
    };
    // A timeline event (e.g. a moment in game time); kept in a buffer sized on Enable.
    static void Event(int counter, double value);

    // The first frame that takes input (once), and labelled stretches of the run.
    static void MarkInteractive();
    // A named figure of the set-up (e.g. the sound device's latency), written as it stands.
    static void Note(std::string_view name, double value);
    // A section also takes a memory sample as it starts (resident, heap, the profiler's own
    // records, live objects) with `counts` beside it (e.g. live objects by kind), so sections
    // started at like moments compare.
    static void Section(std::string_view label, nlohmann::json counts = nullptr);

    // Where the audio output stands: frames rendered so far and the steady-clock nanoseconds
    // of that render (0 when no device pulls the sound). Sampled once per frame.
    using AudioClock = void (*)(int64_t& frames, int64_t& nanos);
    static void SetAudioClock(AudioClock clock);
    // Live object count, sampled with each section and memory sample.
    using ObjectCount = size_t (*)();
    static void SetObjectCount(ObjectCount count);

    // Resident memory of this process in KiB (from /proc/self/statm), 0 when unknown. Each
    // sample also takes the heap in use and the size of the profiler's own records, which grow
    // with the run (their pages become resident as they fill), so growth can be told apart.
    static int64_t ResidentKb();
    static double ThreadSeconds();
    static double WallSeconds();  // steady clock, seconds since the process's first call

    static nlohmann::json Report();
    static bool Write(const std::string& path, std::string& error);

    struct Frame {
        double wall = 0.0;      // steady-clock seconds at the frame's start
        double time = 0.0;      // game time (Time::time) after the frame's step
        std::array<float, phaseCount> ms{};
        std::array<uint16_t, maxCounters> counts{};
        std::array<float, maxCounters> counterMs{};
        int64_t audioFrames = 0, audioNanos = 0;
        int64_t rssKb = 0;      // 0 between samples
        int32_t objects = -1;   // -1 between samples
        int32_t heapKb = 0;     // heap in use (0 between samples, or under another allocator)
        int32_t heapFreeKb = 0; // heap the allocator has taken from the system and keeps free
        int32_t profilerKb = 0; // this profiler's own recorded frames and events, resident too
        int32_t section = 0;
    };
    static const std::vector<Frame>& Frames();

private:
    static inline bool enabled = false;
};

}  // namespace engine
