// Cost of the engine's frame loop with many idle and updating components.
#include <benchmark/benchmark.h>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"

namespace {
struct Spinner : engine::ComponentT<Spinner> {
    BEATROLL_COMPONENT(Spinner)
    void Update() override { transform()->Rotate({0.0f, 1.0f, 0.0f}); }
};

// A component with no per-frame callback, like a terrain plant's.
struct Idle : engine::ComponentT<Idle> {
    BEATROLL_COMPONENT(Idle)
    int value = 0;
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

// One frame with 100 updating objects beside N objects whose component has no frame callback.
static void BM_FrameWithIdleObjects(benchmark::State& state) {
    engine::FrameLoop::Reset();
    for (int i = 0; i < 100; ++i) engine::GameObject::Create("spinner")->AddComponent<Spinner>();
    for (int i = 0; i < state.range(0); ++i) engine::GameObject::Create("idle")->AddComponent<Idle>();
    for (auto _ : state) engine::FrameLoop::Frame(1.0f / 60.0f);
    state.counters["objects"] = static_cast<double>(state.range(0));
    engine::FrameLoop::Reset();
}
BENCHMARK(BM_FrameWithIdleObjects)->Arg(1000)->Arg(25000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
