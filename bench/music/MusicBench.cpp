// Render cost of the built-in soundtrack: one song rendered per iteration, reported per
// second of music, and the analysis of a rendered song.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "engine/audio/BeatTracker.h"
#include "engine/audio/MusicRenderer.h"
#include "game/audio/SongPattern.h"

namespace {

// Both benchmarks load a song pattern from the source assets before their timed loop and render
// its score with the default sound font. The first times the rendering itself; the second renders
// once up front, folds the interleaved stereo to mono and times only the analysis.
game::SongPattern Load(const char* name) {
    std::ifstream in(std::string(BEATROLL_SOURCE_ASSETS) + "/music/" + name);
    std::stringstream s;
    s << in.rdbuf();
    std::string error;
    return *game::SongPattern::Parse(s.str(), name, error);
}

void BM_RenderSong(benchmark::State& state) {
    game::SongPattern p = Load("sunny-lane.json");
    const std::string font = engine::MusicRenderer::DefaultSoundFont();
    double seconds = 0;
    for (auto _ : state) {
        auto out = engine::MusicRenderer::Render(p.score, font);
        // Two floats make one stereo frame, so 2 * frequency floats add exactly one second.
        seconds += static_cast<double>(out.size()) / 2 / engine::MusicRenderer::frequency;
        benchmark::DoNotOptimize(out.data());
    }
    // kIsRate divides the total by the measured time: 40 s of music in 2 s reads 20.
    state.counters["music_s_per_s"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderSong)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AnalyzeSong(benchmark::State& state) {
    game::SongPattern p = Load("neon-skyline.json");
    auto out = engine::MusicRenderer::Render(p.score, engine::MusicRenderer::DefaultSoundFont());
    std::vector<float> mono(out.size() / 2);
    // Halving the sum keeps the mix within the range of its two channels.
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (out[2 * i] + out[2 * i + 1]);
    for (auto _ : state) benchmark::DoNotOptimize(engine::BeatTracker::Analyze(mono, engine::MusicRenderer::frequency));
}
BENCHMARK(BM_AnalyzeSong)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
