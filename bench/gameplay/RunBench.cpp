// CPU time per frame of a whole short run: the game scene on memory services plays a 16 s
// song at 120 bpm to its win with the autoplay bot steering, at the headless 60 fps step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/FrameLoop.h"
#include "engine/input/Input.h"
#include "game/core/Mess.h"
#include "game/gameplay/AutoPlayer.h"
#include "game/scene/GameScene.h"
#include "game/scene/ServiceSetup.h"

namespace {

// Plays one complete run per iteration and times every frame of it separately, so the counters
// describe single frames while the benchmark's own time also covers setup and teardown. Each pass
// resets the frame loop, installs services and input, sets the song before building the scene and
// steps one frame; only then does it start the run and switch on the bot. Frame times use the
// calling thread's CPU clock, which leaves out time spent waiting for a processor.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

game::Song ShortSong() {
    constexpr int rate = 1000;  // silence needs no fidelity
    game::Song s;
    s.name = "bench";
    s.bpm = 120;
    s.saveID = 2;
    // 16 000 mono samples at 1000 Hz last 16 s, which is 32 beats at 120 bpm.
    s.song = engine::AudioClip::FromSamples("bench", rate, 1, std::vector<float>(16 * rate, 0.0f));
    return s;
}

}  // namespace

static void BM_AutoplayRunToWin(benchmark::State& state) {
    constexpr float dt = 1.0f / 60.0f;
    constexpr int maxFrames = 60 * 60;
    std::vector<double> frames;
    frames.reserve(maxFrames);
    bool won = true;
    for (auto _ : state) {
        engine::FrameLoop::Reset();
        game::ServiceSetup::InstallForTests();
        engine::Input::Install();
        game::GameScene::SetSongs({ShortSong()});
        game::GameScene::BuildObjects();
        engine::FrameLoop::Frame(dt);
        std::string why;
        game::GameScene::StartRun(why);
        if (game::AutoPlayer::instance) game::AutoPlayer::instance->SetOn(true);
        frames.clear();
        // The cap of 3600 frames is 60 s of game time, so a run that stays on this screen still
        // ends.
        for (int i = 0; i < maxFrames && game::GameScene::Screen() == "running"; ++i) {
            const double t0 = ThreadSeconds();
            engine::FrameLoop::Frame(dt);
            frames.push_back(ThreadSeconds() - t0);
        }
        won = won && game::GameScene::Screen() == "won";
        engine::FrameLoop::Reset();
        game::ServiceSetup::Shutdown();
    }
    if (!won) state.SkipWithError("the bot did not win the run");
    // With no frames, size() - 1 below would wrap around and back() would have nothing to read.
    if (frames.empty()) return;
    std::sort(frames.begin(), frames.end());
    // Picks a sorted sample by rank: of 960 frames, at(0.99) reads index 950. The min keeps q = 1
    // in range.
    auto at = [&](double q) { return frames[std::min(frames.size() - 1, static_cast<size_t>(q * static_cast<double>(frames.size())))]; };
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["median_ms"] = at(0.5) * 1e3;
    state.counters["p99_ms"] = at(0.99) * 1e3;
    state.counters["max_ms"] = frames.back() * 1e3;
}
BENCHMARK(BM_AutoplayRunToWin)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
