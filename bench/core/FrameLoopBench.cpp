// Cost of the engine's frame loop with many idle and updating components.
#include <benchmark/benchmark.h>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"

namespace {
struct Spinner : engine::ComponentT<Spinner> {
    BEATROLL_COMPONENT(Spinner)
    void Update() override { transform()->Rotate({0.0f, 1.0f, 0.0f}); }
};
}  // namespace

// One frame with N objects whose component turns them every frame.
static void BM_FrameWithUpdatingObjects(benchmark::State& state) {
    engine::FrameLoop::Reset();
    for (int i = 0; i < state.range(0); ++i) engine::GameObject::Create("spinner")->AddComponent<Spinner>();
    for (auto _ : state) engine::FrameLoop::Frame(1.0f / 60.0f);
    state.counters["objects"] = static_cast<double>(state.range(0));
    engine::FrameLoop::Reset();
}
BENCHMARK(BM_FrameWithUpdatingObjects)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
