// The frame profiler: its statistics, the frames it leaves out of the run figures, its marks,
// sections and the shape of the report the performance harness reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/Memory.h"
#include "engine/core/Perf.h"
#include "engine/core/Time.h"

using engine::Perf;

namespace {

struct StatsCase {
    const char* name;
    std::vector<double> values;
    size_t count;
    double median, p99, max;
};

class PerfTest : public ::testing::Test {
protected:
    // Counter names outlive a test, and one test below fills the whole table. Without forgetting
    // them here, later tests would get −1 for their counters and record nothing under them.
    void SetUp() override {
        engine::FrameLoop::Reset();
        Perf::ForgetCounters();
        Perf::Enable(64);
    }
    void TearDown() override {
        Perf::ForgetCounters();
        engine::FrameLoop::Reset();
    }
    // One frame as the application runs it; `work` runs inside it.
    template <class F>
    static void Frame(F&& work, bool interactive = true) {
        // The order matters: the work runs between BeginFrame and EndFrame, so whatever it marks
        // is charged to this frame. Passing false for interactive leaves the frame a start-up
        // frame as long as no earlier one was marked.
        Perf::BeginFrame();
        engine::FrameLoop::Frame(1.0f / 60.0f);
        work();
        if (interactive) Perf::MarkInteractive();
        Perf::EndFrame();
    }
    static void Frame() {
        Frame([] {});
    }
};

// Returns n down to 1, so the statistics cannot rely on sorted input.
std::vector<double> Ramp(int n) {
    std::vector<double> v;
    for (int i = n; i >= 1; --i) v.push_back(i);  // unsorted on purpose
    return v;
}

}  // namespace

TEST(PerfStats, MedianP99AndMax) {
    std::vector<double> outlier(199, 1.0);
    outlier.push_back(50.0);
    // An even count takes the mean of the two middle values, (2 + 3) / 2 = 2.5. The 99th
    // percentile is a value from the list, by rank: of 200 values it is the 198th, so a single
    // outlier at rank 200 leaves it at 1 and shows only in the maximum.
    const StatsCase cases[] = {
        {"empty", {}, 0, 0.0, 0.0, 0.0},
        {"one", {3.0}, 1, 3.0, 3.0, 3.0},
        {"odd count", {5.0, 1.0, 3.0}, 3, 3.0, 5.0, 5.0},
        {"even count", {4.0, 1.0, 3.0, 2.0}, 4, 2.5, 4.0, 4.0},
        {"hundred", Ramp(100), 100, 50.5, 99.0, 100.0},
        {"two hundred", Ramp(200), 200, 100.5, 198.0, 200.0},
        // One hitch in 200 frames is above the 99th percentile but is the maximum.
        {"one hitch", outlier, 200, 1.0, 1.0, 50.0},
    };
    for (const StatsCase& c : cases) {
        std::vector<double> v = c.values;
        const Perf::Stats s = Perf::Summarise(v);
        EXPECT_EQ(s.count, c.count) << c.name;
        EXPECT_DOUBLE_EQ(s.median, c.median) << c.name;
        EXPECT_DOUBLE_EQ(s.p99, c.p99) << c.name;
        EXPECT_DOUBLE_EQ(s.max, c.max) << c.name;
    }
}

TEST_F(PerfTest, StartUpFramesAreCountedNotKeptAndTheRunStartsInteractive) {
    Frame([] {}, false);
    Frame([] {}, false);
    EXPECT_TRUE(Perf::Frames().empty());
    Frame();
    Frame();
    // Only the frames from the interactive mark on are kept; the two before it appear in the
    // report as a number.
    ASSERT_EQ(Perf::Frames().size(), 2u);
    const auto report = Perf::Report();
    EXPECT_EQ(report["interactive"]["startupFrames"], 2);
    EXPECT_GT(report["interactive"]["seconds"].get<double>(), 0.0);
    EXPECT_EQ(report["frames"], 2);
    // The interactive frame samples memory and object counts.
    EXPECT_GT(Perf::Frames()[0].rssKb, 0);
    EXPECT_GT(report["memory"]["peakKb"].get<int64_t>(), 0);
}

TEST_F(PerfTest, WorkBehindATransitionIsListedApartFromTheRunFigures) {
    // The kind decides what a mark does to its frame: Apart takes the frame out of the run
    // figures, while the default leaves it in and only lists it.
    const int generation = Perf::Counter("test-generation", Perf::Kind::Apart);
    const int chunk = Perf::Counter("test-chunk");
    const int pass = Perf::Counter("test-pass");
    for (int i = 0; i < 10; ++i) {
        Frame([&] {
            // This scope ends with the if statement, so it times next to nothing. That it was
            // opened at all is enough to set frame 3 apart.
            if (i == 3) Perf::Scope scope(generation);
            if (i == 5) {
                // Two scopes of one counter in the same frame become a single frame entry with a
                // count of 2.
                Perf::Scope a(chunk);
                Perf::Scope b(chunk);
            }
            if (i == 6) Perf::Section("loop2");
            if (i == 7) Perf::Event(pass, 1.25);
        });
    }
    const auto r = Perf::Report();
    // Ten frames ran and frame 3 is set apart, which leaves 9.
    EXPECT_EQ(r["run"]["game"]["count"], 9);
    EXPECT_EQ(r["run"]["render"]["count"], 9);
    for (const char* phase : {"input", "fixed", "update", "routines", "late", "end", "render", "present"})
        EXPECT_TRUE(r["run"]["phases"].contains(phase)) << phase;

    const auto& g = r["marks"]["test-generation"];
    EXPECT_EQ(g["kind"], "apart");
    ASSERT_EQ(g["frames"].size(), 1u);
    EXPECT_EQ(g["frames"][0]["frame"], 3);

    const auto& c = r["marks"]["test-chunk"];
    EXPECT_EQ(c["kind"], "inRun");
    EXPECT_EQ(c["total"], 2);
    ASSERT_EQ(c["frames"].size(), 1u);
    EXPECT_EQ(c["frames"][0]["frame"], 5);
    EXPECT_EQ(c["frames"][0]["count"], 2);
    EXPECT_GE(c["frames"][0]["ms"].get<double>(), 0.0);
    EXPECT_GE(c["frames"][0]["gameMs"].get<double>(), c["frames"][0]["ms"].get<double>());

    ASSERT_EQ(r["marks"]["test-pass"]["events"].size(), 1u);
    // An event is a pair of frame index and value, here frame 7 and 1.25.
    EXPECT_EQ(r["marks"]["test-pass"]["events"][0][0], 7);
    EXPECT_DOUBLE_EQ(r["marks"]["test-pass"]["events"][0][1].get<double>(), 1.25);

    // The section starts with the frame in progress; the first keeps the generation frame apart.
    ASSERT_EQ(r["sections"].size(), 2u);
    // Section is called during frame 6, so the first section holds frames 0 to 5. Its frame count
    // is 6, but its game figures cover 5 because frame 3 is left out; the second holds frames 6 to
    // 9.
    EXPECT_EQ(r["sections"][0]["label"], "start");
    EXPECT_EQ(r["sections"][0]["frames"], 6);
    EXPECT_EQ(r["sections"][0]["game"]["count"], 5);
    EXPECT_EQ(r["sections"][1]["label"], "loop2");
    EXPECT_EQ(r["sections"][1]["firstFrame"], 6);
    EXPECT_EQ(r["sections"][1]["frames"], 4);
    EXPECT_GT(r["sections"][0]["rssKb"]["first"].get<int64_t>(), 0);
    EXPECT_GT(r["sections"][1]["seconds"].get<double>(), 0.0);
    // No sound device pulled the audio: no clock table.
    EXPECT_FALSE(r.contains("clock"));
}

TEST_F(PerfTest, CountersShareNamesAndRunOutQuietly) {
    const int a = Perf::Counter("test-shared");
    EXPECT_EQ(Perf::Counter("test-shared"), a);
    int last = 0;
    // Asks for more names than the table holds, with test-shared already taking a place, so the
    // last request must be refused with −1.
    for (size_t i = 0; i < Perf::maxCounters + 2; ++i) last = Perf::Counter("test-extra-" + std::to_string(i));
    EXPECT_EQ(last, -1);
    // Callers do not check for −1, so each call that takes a counter has to ignore it, and the
    // frame must still be kept.
    Frame([&] {
        Perf::Add(last);
        Perf::Scope scope(last);
        Perf::Event(last, 1.0);
    });
    EXPECT_EQ(Perf::Frames().size(), 1u);
}

TEST_F(PerfTest, OffRecordsNothing) {
    // Undoes the Enable from SetUp. The calls that follow are the usual ones and must leave no
    // frame behind.
    Perf::Reset();
    const int chunk = Perf::Counter("test-chunk");
    Frame([&] { Perf::Scope scope(chunk); });
    EXPECT_FALSE(Perf::Enabled());
    EXPECT_TRUE(Perf::Frames().empty());
}

TEST_F(PerfTest, SectionsStartWithAMemorySampleThatTellsTheWorldTheHeapAndTheRecordsApart) {
    std::vector<char> world;
    for (int i = 0; i < 60; ++i) {
        Frame([&] {
            if (i == 10) Perf::Section("small", {{"chunks", 2}});
            if (i == 40) {
                // Filling with 1 writes to every page, so the 16 MiB count as resident memory and
                // not just as reserved. The vector is declared outside the loop and so stays alive
                // until the report is read.
                world.assign(size_t{16} << 20, 1);  // a larger live world, held from here on
                Perf::Section("large", {{"chunks", 5}});
            }
            if (i == 50) Perf::Section("plain");
        });
    }
    const auto r = Perf::Report();
    ASSERT_EQ(r["sections"].size(), 4u);
    EXPECT_FALSE(r["sections"][0].contains("atStart"));  // the first is there before any sample
    const auto& small = r["sections"][1]["atStart"];
    const auto& large = r["sections"][2]["atStart"];
    const auto& plain = r["sections"][3]["atStart"];
    EXPECT_EQ(small["frame"], 10);
    EXPECT_EQ(large["frame"], 40);
    EXPECT_EQ(small["counts"]["chunks"], 2);
    EXPECT_EQ(large["counts"]["chunks"], 5);
    EXPECT_FALSE(plain.contains("counts"));
    EXPECT_GT(small["rssKb"].get<int64_t>(), 0);
    // Asks for 15 of the 16 MiB, which leaves room for other memory of the process shrinking in
    // the meantime.
    EXPECT_GE(large["rssKb"].get<int64_t>(), small["rssKb"].get<int64_t>() + 15 * 1024);

    // The profiler's own records grow by a frame record per frame, apart from the heap figures.
    const auto recordKb = [](int frames) { return static_cast<int64_t>(frames * sizeof(Perf::Frame) / 1024); };
    const int64_t grown = large["profilerKb"].get<int64_t>() - small["profilerKb"].get<int64_t>();
    // Frames 10 and 40 lie 30 frame records apart. Each figure is cut to whole KiB, so the
    // difference may be off by one either way.
    EXPECT_GE(grown, recordKb(30) - 1);
    EXPECT_LE(grown, recordKb(30) + 1);

    if (engine::Memory::Supported()) {
        // The heap figure counts the held block in full, so unlike the resident size above it gets
        // no slack.
        EXPECT_GE(large["heapKb"].get<int64_t>(), small["heapKb"].get<int64_t>() + 16 * 1024);
        EXPECT_GE(small["heapFreeKb"].get<int64_t>(), 0);
        // The start sample is also the section's first in its memory summary.
        EXPECT_EQ(r["sections"][2]["heapKb"]["first"], large["heapKb"]);
        EXPECT_EQ(r["sections"][2]["rssKb"]["first"], large["rssKb"]);
        const auto& fields = r["memory"]["sampleFields"];
        // The field names must match the columns of a sample one to one, since a reader finds a
        // value by the position of its name.
        ASSERT_EQ(fields.size(), r["memory"]["samples"][0].size());
        EXPECT_EQ(fields[3], "heapKb");
    } else {
        // Without heap figures the field is still there and reads 0.
        EXPECT_EQ(large["heapKb"], 0);
    }
}
