// Cost of one UI frame: layout, draw list and hit test of the gallery screen.
#include <benchmark/benchmark.h>

#include "engine/core/FrameLoop.h"
#include "engine/core/Screen.h"
#include "engine/anim/UiGallery.h"
#include "engine/ui/UiSystem.h"

// Each benchmark builds the gallery once, on a fresh frame loop and with the screen size already
// set, then repeats a single UI call without stepping frames. One rebuilds the draw list, the
// other casts at one fixed point.
static void BM_GalleryDrawList(benchmark::State& state) {
    engine::FrameLoop::Reset();
    engine::Screen::Set(540, 1170);
    engine::UiGallery::Build();
    for (auto _ : state) benchmark::DoNotOptimize(engine::UiSystem::BuildDrawList().quads.size());
    state.counters["quads"] = static_cast<double>(engine::UiSystem::DrawList().quads.size());
    engine::FrameLoop::Reset();
}
BENCHMARK(BM_GalleryDrawList);

static void BM_GalleryRaycast(benchmark::State& state) {
    engine::FrameLoop::Reset();
    engine::Screen::Set(540, 1170);
    engine::UiGallery::Build();
    // DoNotOptimize keeps the compiler from discarding the otherwise unused result.
    for (auto _ : state) benchmark::DoNotOptimize(engine::UiSystem::RaycastTop({400.0f, 300.0f}));
    engine::FrameLoop::Reset();
}
BENCHMARK(BM_GalleryRaycast);
BENCHMARK_MAIN();
