/*
 * Gathers timings, counts and memory samples into one current frame record, appends it to a list
 * when the frame ends, and later turns that list into a JSON report. The order is Enable, then for
 * each frame BeginFrame, paired Begin and End calls, and EndFrame; frames that end before
 * MarkInteractive are counted but not stored. Counters, sections and events refer to frames by
 * their index in the list. The recording state is plain unlocked globals, so recording belongs on
 * one thread.
 */
#include "engine/core/Perf.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "engine/core/Memory.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Taken when the program's statics start, so start-up figures include the scene set-up.
const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();

constexpr size_t PhaseIndex(Perf::Phase p) { return static_cast<size_t>(p); }
// Render and Present are left out, so the game figure is a sum of CPU times with no wall times
// mixed in.
constexpr Perf::Phase gamePhases[] = {Perf::Phase::Input, Perf::Phase::Fixed, Perf::Phase::Update,
                                      Perf::Phase::Routines, Perf::Phase::Late, Perf::Phase::End};
// Indexed by phase, so the order must follow the enum; the assertion below checks only the length.
constexpr const char* phaseNames[] = {"input", "fixed", "update", "routines", "late", "end", "render", "present"};
static_assert(std::size(phaseNames) == Perf::phaseCount);

// Wall time includes waiting, such as a blocked present; the other phases use the thread's CPU
// time, which leaves waits and preemption out.
bool IsWallPhase(Perf::Phase p) { return p == Perf::Phase::Render || p == Perf::Phase::Present; }

double GameMs(const Perf::Frame& f) {
    double sum = 0.0;
    for (Perf::Phase p : gamePhases) sum += f.ms[PhaseIndex(p)];
    return sum;
}

double RenderMs(const Perf::Frame& f) { return f.ms[PhaseIndex(Perf::Phase::Render)]; }

nlohmann::json StatsJson(const Perf::Stats& s) {
    return {{"count", s.count}, {"median", s.median}, {"p99", s.p99}, {"max", s.max}};
}

double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }

struct CounterInfo {
    std::string name;
    Perf::Kind kind = Perf::Kind::InRun;
};
struct SectionInfo {
    std::string label;
    size_t firstFrame = 0;
    // Stays null for the section Enable opens, and Report then omits it.
    nlohmann::json atStart = nullptr;  // the memory sample and counts taken as it started
};
struct EventInfo {
    int counter = 0;
    int32_t frame = 0;
    double value = 0.0;
};

bool inFrame = false;
bool sampleNextFrame = false;  // a section began between frames
std::vector<Perf::Frame> frames;
std::vector<CounterInfo> counters;
// Open scopes per counter: a scope inside another of its counter adds to the count, not the time.
std::array<uint16_t, Perf::maxCounters> openScopes{};
std::vector<SectionInfo> sections;
std::vector<EventInfo> events;
std::array<double, Perf::phaseCount> phaseStart{};
Perf::Frame current{};
long startupFrames = 0;
nlohmann::json notes = nlohmann::json::object();
double interactiveSeconds = -1.0;
long interactiveFrame = -1;
Perf::AudioClock audioClock = nullptr;
Perf::ObjectCount objectCount = nullptr;

void SampleMemory(Perf::Frame& into) {
    into.rssKb = Perf::ResidentKb();
    if (objectCount) into.objects = static_cast<int32_t>(objectCount());
    const Memory::Heap heap = Memory::HeapUsage();
    into.heapKb = static_cast<int32_t>(heap.inUseBytes / 1024);
    // The min keeps the unsigned subtraction from wrapping if the allocator reports less held than
    // in use.
    into.heapFreeKb = static_cast<int32_t>((heap.heldBytes - std::min(heap.heldBytes, heap.inUseBytes)) / 1024);
    // The records filled so far, this frame's included.
    const size_t own = (frames.size() + 1) * sizeof(Perf::Frame) + events.size() * sizeof(EventInfo);
    into.profilerKb = static_cast<int32_t>(own / 1024);
}
void SampleMemory() { SampleMemory(current); }

}  // namespace

const std::vector<Perf::Frame>& Perf::Frames() { return frames; }
void Perf::SetAudioClock(AudioClock clock) { audioClock = clock; }
void Perf::SetObjectCount(ObjectCount count) { objectCount = count; }

// ---- Statistics ---------------------------------------------------------------------------

Perf::Stats Perf::Summarise(std::vector<double>& values) {
    Stats s;
    s.count = values.size();
    // An empty set must leave here: the clamp below needs n of at least 1, and back() needs an
    // element.
    if (values.empty()) return s;
    // Sorts the caller's vector in place, so its frame order is lost.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Nearest rank: the smallest value with at least q of the values at or below it.
    auto rank = [&](double q) {
        // For 250 values and q = 0.99, the ceiling of 247.5 is 248, which picks values[247], the
        // third largest. With fewer than 100 values p99 equals the maximum.
        const auto r = static_cast<size_t>(std::ceil(q * static_cast<double>(n)));
        return values[std::clamp<size_t>(r, 1, n) - 1];
    };
    s.median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    s.p99 = rank(0.99);
    s.max = values.back();
    return s;
}

// ---- Clocks and memory --------------------------------------------------------------------

double Perf::ThreadSeconds() {
    timespec t{};
    // Counts the calling thread's CPU time only, so two readings can be subtracted only when both
    // come from the same thread.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Perf::WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
}

int64_t Perf::ResidentKb() {
    // statm: total and resident size in pages. A plain read into a stack buffer, no allocation.
    int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    // Each failure here returns 0, which Report reads as a frame without a memory sample.
    if (fd < 0) return 0;
    char buf[128];
    // One byte is kept back for the terminator that sscanf needs.
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buf[n] = '\0';
    long long size = 0, resident = 0;
    if (std::sscanf(buf, "%lld %lld", &size, &resident) != 2) return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    // Pages to KB: 2500 pages of 4096 bytes give 10000.
    return resident * (page > 0 ? page : 4096) / 1024;
}

// ---- Recording ----------------------------------------------------------------------------

void Perf::Enable(size_t frameCapacity) {
    Reset();
    enabled = true;
    // Reserving up front keeps vector growth, and the copying it brings, out of the measured
    // frames.
    frames.reserve(frameCapacity);
    // The capacity is also the limit: Event drops whatever comes after the list is full.
    events.reserve(size_t{1} << 14);
    counters.reserve(maxCounters);
    sections.reserve(maxSections);
    // A first section always exists, so the section index BeginFrame computes is at least 0.
    sections.push_back({"start", 0});
}

void Perf::Reset() {
    // openScopes is left alone on purpose of balance: scopes still alive will decrement it in
    // their destructors, and a cleared count would wrap to 65535.
    enabled = false;
    inFrame = false;
    sampleNextFrame = false;
    frames.clear();  // the counters stay registered: their callers keep the ids
    sections.clear();
    events.clear();
    current = Frame{};
    interactiveSeconds = -1.0;
    interactiveFrame = -1;
    startupFrames = 0;
}

void Perf::BeginFrame() {
    if (!enabled) return;
    current = Frame{};
    current.wall = WallSeconds();
    current.section = static_cast<int32_t>(sections.size()) - 1;
    if (audioClock) audioClock(current.audioFrames, current.audioNanos);
    inFrame = true;
    // frames.size() is the index this frame will get, so samples fall on every memoryEvery-th
    // stored frame, plus the first one after a section began between frames.
    if (interactiveFrame >= 0 && (frames.size() % memoryEvery == 0 || sampleNextFrame)) SampleMemory();
    sampleNextFrame = false;
}

void Perf::EndFrame() {
    if (!enabled || !inFrame) return;
    // Game time as it stands at the frame's end, whereas wall was read at its start.
    current.time = Time::time;
    inFrame = false;
    // Start-up frames (a loader spinning headless) are only counted; the run starts with
    // the interactive frame.
    if (interactiveFrame < 0) {
        ++startupFrames;
        return;
    }
    frames.push_back(current);  // within the capacity reserved on Enable (grows only past it)
}

void Perf::Begin(Phase p) {
    if (!enabled) return;
    // A phase has a single start time, so a second Begin before its End discards the first.
    phaseStart[PhaseIndex(p)] = IsWallPhase(p) ? WallSeconds() : ThreadSeconds();
}

void Perf::End(Phase p) {
    if (!enabled || !inFrame) return;
    const double now = IsWallPhase(p) ? WallSeconds() : ThreadSeconds();
    // Adds rather than assigns, so a phase entered several times in a frame reports its total, in
    // milliseconds.
    current.ms[PhaseIndex(p)] += static_cast<float>((now - phaseStart[PhaseIndex(p)]) * 1e3);
}

void Perf::ForgetCounters() {
    // Ids handed out earlier are void after this: numbering restarts at 0, so an id kept in a
    // static, as in Memory::ReleaseFreed, may name another counter or none.
    Reset();
    counters.clear();
}

int Perf::Counter(std::string_view name, Kind kind) {
    // A known name returns its existing id and keeps the kind it was first registered with.
    for (size_t i = 0; i < counters.size(); ++i)
        if (counters[i].name == name) return static_cast<int>(i);
    // The per-frame arrays hold maxCounters entries. Add, Event and Scope all accept the -1 and do
    // nothing with it.
    if (counters.size() >= maxCounters) return -1;
    counters.push_back({std::string(name), kind});
    return static_cast<int>(counters.size()) - 1;
}

void Perf::Add(int counter, int n) {
    if (!enabled || !inFrame || counter < 0 || counter >= static_cast<int>(counters.size())) return;
    auto& c = current.counts[static_cast<size_t>(counter)];
    // The sum is formed as int and saturates: 65000 + 1000 is stored as 65535 instead of wrapping
    // to 464.
    c = static_cast<uint16_t>(std::min<int>(c + n, UINT16_MAX));
}

Perf::Scope::Scope(int counter) : id(counter) {
    if (!enabled || id < 0 || id >= static_cast<int>(maxCounters)) return;
    // Remembers that the open count was raised, so the destructor lowers it exactly then, even if
    // recording was switched on or off in between.
    opened = true;
    // Three nested scopes of one counter add 3 to its count but only the outermost one's time, so
    // no time is counted twice.
    outermost = openScopes[static_cast<size_t>(id)]++ == 0;
    if (outermost) start = ThreadSeconds();
}

Perf::Scope::~Scope() {
    if (!opened) return;
    // Comes before the checks below, which may return early; otherwise the counter would seem open
    // for good and later scopes would never be timed.
    --openScopes[static_cast<size_t>(id)];
    if (!enabled || !inFrame || id >= static_cast<int>(counters.size())) return;
    // The whole duration goes to the frame in which the scope closes, even if it opened in an
    // earlier one.
    if (outermost) current.counterMs[static_cast<size_t>(id)] += static_cast<float>((ThreadSeconds() - start) * 1e3);
    Add(id, 1);
}

void Perf::Event(int counter, double value) {
    if (!enabled || counter < 0 || counter >= static_cast<int>(counters.size())) return;
    // frames.size() is the index of the frame in progress, or of the next one between frames. The
    // capacity check keeps push_back from ever reallocating.
    if (events.size() < events.capacity()) events.push_back({counter, static_cast<int32_t>(frames.size()), value});
}

void Perf::MarkInteractive() {
    // Only the first call after a Reset counts.
    if (!enabled || interactiveFrame >= 0) return;
    interactiveSeconds = WallSeconds();
    // Start-up frames are not stored, so the first interactive frame has index 0. Called within a
    // frame, this makes that very frame the first one kept.
    interactiveFrame = 0;
    if (inFrame) SampleMemory();
}

void Perf::Note(std::string_view name, double value) { notes[std::string(name)] = value; }

void Perf::Section(std::string_view label, nlohmann::json counts) {
    if (!enabled || sections.size() >= maxSections) return;
    // Starts with the frame in progress, or with the next one between frames.
    Frame sample{};
    // Sampled into a record of its own because BeginFrame replaces current, which would lose a
    // sample taken between frames.
    SampleMemory(sample);
    nlohmann::json atStart = {{"frame", frames.size()},           {"rssKb", sample.rssKb},
                              {"heapKb", sample.heapKb},           {"heapFreeKb", sample.heapFreeKb},
                              {"profilerKb", sample.profilerKb}, {"objects", sample.objects}};
    if (!counts.is_null()) atStart["counts"] = std::move(counts);
    sections.push_back({std::string(label), frames.size(), std::move(atStart)});
    // The sample is also the section's first in the frame records (the frame in progress, or
    // the next one).
    if (inFrame) {
        current.rssKb = sample.rssKb;
        current.objects = sample.objects;
        current.heapKb = sample.heapKb;
        current.heapFreeKb = sample.heapFreeKb;
        current.profilerKb = sample.profilerKb;
    } else {
        sampleNextFrame = true;
    }
    // A frame in progress moves to the new section as a whole, including the work done before this
    // call.
    current.section = static_cast<int32_t>(sections.size()) - 1;
}

// ---- Report -------------------------------------------------------------------------------

nlohmann::json Perf::Report() {
    using nlohmann::json;
    json out;
    out["frames"] = frames.size();
    out["notes"] = notes;
    out["interactive"] = {{"seconds", interactiveSeconds}, {"startupFrames", startupFrames}};

    auto isApart = [&](const Frame& f) {
        // One mark of an Apart counter is enough to exclude the whole frame.
        for (size_t c = 0; c < counters.size(); ++c)
            if (counters[c].kind == Kind::Apart && f.counts[c] > 0) return true;
        return false;
    };
    // Run figures over [first, last): the frames of work behind a transition are left out.
    auto runFigures = [&](size_t first, size_t last) {
        std::vector<double> game, render;
        std::array<std::vector<double>, phaseCount> phases;
        game.reserve(last - first);
        render.reserve(last - first);
        for (size_t i = first; i < last; ++i) {
            const Frame& f = frames[i];
            // Skipped frames shrink the vectors, so a figure's count can be lower than last -
            // first.
            if (isApart(f)) continue;
            game.push_back(GameMs(f));
            render.push_back(RenderMs(f));
            for (size_t p = 0; p < phaseCount; ++p) phases[p].push_back(f.ms[p]);
        }
        json j;
        j["game"] = StatsJson(Summarise(game));
        j["render"] = StatsJson(Summarise(render));
        json ph = json::object();
        for (size_t p = 0; p < phaseCount; ++p) ph[phaseNames[p]] = StatsJson(Summarise(phases[p]));
        j["phases"] = ph;
        return j;
    };
    out["run"] = runFigures(0, frames.size());

    json marks = json::object();
    for (size_t c = 0; c < counters.size(); ++c) {
        json list = json::array();
        long total = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const Frame& f = frames[i];
            // Only frames that carry the mark are listed, each with its index, so the list stays
            // short for rare counters.
            if (f.counts[c] == 0) continue;
            total += f.counts[c];
            list.push_back({{"frame", i}, {"count", f.counts[c]}, {"ms", Round3(f.counterMs[c])},
                            {"gameMs", Round3(GameMs(f))}, {"renderMs", Round3(RenderMs(f))}});
        }
        json ev = json::array();
        for (const EventInfo& e : events)
            if (e.counter == static_cast<int>(c)) ev.push_back({e.frame, e.value});
        marks[counters[c].name] = {{"kind", counters[c].kind == Kind::Apart ? "apart" : "inRun"},
                                   {"total", total}, {"frames", list}, {"events", ev}};
    }
    out["marks"] = marks;

    // The slowest frames of the game's own time, with their phases and marks: what a spike is made of.
    {
        // Indices are sorted instead of frames, so each entry can still give its frame number.
        // Frames with Apart marks compete here too, unlike in the run figures.
        std::vector<size_t> order(frames.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        const size_t n = std::min<size_t>(worstFrames, order.size());
        // Orders just the first n entries, slowest first; the rest stay unsorted.
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(),
                          [](size_t a, size_t b) { return GameMs(frames[a]) > GameMs(frames[b]); });
        json worst = json::array();
        for (size_t k = 0; k < n; ++k) {
            const Frame& f = frames[order[k]];
            json ph = json::object(), cs = json::object();
            for (size_t p = 0; p < phaseCount; ++p) ph[phaseNames[p]] = Round3(f.ms[p]);
            for (size_t c = 0; c < counters.size(); ++c)
                if (f.counts[c] > 0) cs[counters[c].name] = {{"count", f.counts[c]}, {"ms", Round3(f.counterMs[c])}};
            worst.push_back({{"frame", order[k]}, {"section", f.section}, {"gameMs", Round3(GameMs(f))},
                             {"phases", ph}, {"marks", cs}});
        }
        out["worst"] = worst;
    }

    json secs = json::array();
    for (size_t s = 0; s < sections.size(); ++s) {
        // A section runs up to the start of the next: starts at 0, 120 and 300 with 500 frames
        // give [0, 120), [120, 300) and [300, 500). Two sections begun in the same frame leave the
        // earlier one empty.
        const size_t first = std::min(sections[s].firstFrame, frames.size());
        const size_t last = s + 1 < sections.size() ? std::min(sections[s + 1].firstFrame, frames.size()) : frames.size();
        json j = runFigures(first, last);
        j["label"] = sections[s].label;
        j["firstFrame"] = first;
        // Counts Apart frames as well, which the figures above leave out.
        j["frames"] = last - first;
        int64_t rssFirst = 0, rssLast = 0, rssMax = 0;
        int64_t heapFirst = 0, heapLast = 0, heapMax = 0, freeLast = 0, ownLast = 0;
        // Zero is a valid object count, so -1 stands for no sample here, while 0 does so for the
        // resident size.
        long objFirst = -1, objLast = -1;
        for (size_t i = first; i < last; ++i) {
            // Most frames may carry no sample, so first and last mean the first and last sampled
            // frames of the section.
            if (frames[i].rssKb > 0) {
                if (rssFirst == 0) {
                    rssFirst = frames[i].rssKb;
                    heapFirst = frames[i].heapKb;
                }
                rssLast = frames[i].rssKb;
                rssMax = std::max(rssMax, frames[i].rssKb);
                heapLast = frames[i].heapKb;
                heapMax = std::max<int64_t>(heapMax, frames[i].heapKb);
                freeLast = frames[i].heapFreeKb;
                ownLast = frames[i].profilerKb;
            }
            if (frames[i].objects >= 0) {
                if (objFirst < 0) objFirst = frames[i].objects;
                objLast = frames[i].objects;
            }
        }
        j["rssKb"] = {{"first", rssFirst}, {"last", rssLast}, {"max", rssMax}};
        j["objects"] = {{"first", objFirst}, {"last", objLast}};
        j["heapKb"] = {{"first", heapFirst}, {"last", heapLast}, {"max", heapMax}};
        j["heapFreeKb"] = freeLast;
        j["profilerKb"] = ownLast;
        if (!sections[s].atStart.is_null()) j["atStart"] = sections[s].atStart;
        // Game time from the end of the first frame to the end of the last, so ten frames span
        // nine intervals and a single frame gives 0.
        j["seconds"] = last > first ? frames[last - 1].time - frames[first].time : 0.0;
        secs.push_back(j);
    }
    out["sections"] = secs;

    json samples = json::array();
    int64_t peak = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].rssKb > 0) {
            // The values are positional and must keep the order of sampleFields below.
            samples.push_back({i, frames[i].rssKb, frames[i].objects, frames[i].heapKb, frames[i].heapFreeKb,
                               frames[i].profilerKb});
            peak = std::max(peak, frames[i].rssKb);
        }
    out["memory"] = {{"peakKb", peak},
                     {"sampleFields", {"frame", "rssKb", "objects", "heapKb", "heapFreeKb", "profilerKb"}},
                     {"samples", samples}};

    // The frames' clocks, for lining game moments up with the sound device's output.
    const bool audio = std::any_of(frames.begin(), frames.end(), [](const Frame& f) { return f.audioNanos > 0; });
    // Without any audio reading the clock block is left out entirely.
    if (audio) {
        json wall = json::array(), time = json::array(), af = json::array(), an = json::array();
        // The four arrays run parallel to the frame list: entry i of each belongs to frame i.
        for (const Frame& f : frames) {
            wall.push_back(f.wall);
            time.push_back(f.time);
            af.push_back(f.audioFrames);
            an.push_back(f.audioNanos);
        }
        // The steady clock's reading at wall zero; with a startNanos of 40000000000, a wall value
        // of 2.5 lies at 42500000000 on that clock.
        const auto sinceStart = std::chrono::duration_cast<std::chrono::nanoseconds>(processStart.time_since_epoch()).count();
        out["clock"] = {{"wall", wall}, {"time", time}, {"audioFrames", af}, {"audioNanos", an},
                        {"startNanos", sinceStart}};
    }
    return out;
}

bool Perf::Write(const std::string& path, std::string& error) {
    // Opening truncates an existing file before the report is built. The error text is set only on
    // failure and otherwise left as it was.
    std::ofstream file(path);
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    file << Report().dump(1) << '\n';
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace engine
