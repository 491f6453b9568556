// Track figures: sampling one segment into path points, and building one segment's road
// mesh at once (pieces, curve points, forwards, vertex placement).
#include <benchmark/benchmark.h>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/MeshFilter.h"
#include "game/track/BezierPath.h"
#include "game/track/RoadCreator.h"

namespace {

// Both benchmarks work on segment 1 of a winding path built from a fixed seed, so repeated runs
// measure the same curve. One only samples it into points. The other prepares a road object, calls
// StartMe before handing over the path, then adds the segment and deletes it in each pass, with
// the deletion and the frame after it kept out of the timing.
std::shared_ptr<game::BezierPath> WindingPath(int segments) {
    engine::Rng rng(7);
    std::vector<glm::vec3> pts{{0, 0, 0}, {}, {}, {45, 1, 2}};
    auto path = std::make_shared<game::BezierPath>(pts);
    path->AutoSetControlPoints(true);
    glm::vec3 last = pts.back();
    for (int i = 0; i < segments; ++i) {
        // x grows by at least 40 each step, so the path never doubles back; four segments end
        // between x = 205 and 237.
        last += glm::vec3(rng.Range(40.0f, 48.0f), rng.Range(-3.0f, 3.0f), rng.Range(-4.9f, 4.9f));
        path->AddSegment(last);
    }
    return path;
}

void BM_SegmentSampling(benchmark::State& state) {
    auto path = WindingPath(4);
    for (auto _ : state) {
        auto pts = path->CalculateSegmentPoints(1, 0.21f, path->points[3], game::SegmentType::normal);
        benchmark::DoNotOptimize(pts.data());
    }
}
BENCHMARK(BM_SegmentSampling);

void BM_RoadSegmentBuild(benchmark::State& state) {
    engine::FrameLoop::Reset();
    engine::GameObject* go = engine::GameObject::Create("Path");
    go->AddComponent<engine::MeshFilter>();
    auto* rc = go->AddComponent<game::RoadCreator>();
    rc->StartMe();
    game::RoadCreator::path = WindingPath(4);
    for (auto _ : state) {
        // Set again on each pass so that every build starts from the same pillar distance.
        rc->distanceLastPointToPillar = 0.0f;
        rc->StartRoutine(rc->AddSegment(1, {}, game::SegmentType::normal, true));
        state.PauseTiming();
        rc->DeleteSegment();
        engine::FrameLoop::Frame(1.0f / 60.0f);  // finishes the routine and the old collider
        state.ResumeTiming();
    }
    state.counters["verts"] = static_cast<double>(rc->Building().VertexCount());
    engine::FrameLoop::Frame(1.0f / 60.0f);
    // path is static and would otherwise keep this curve alive after the benchmark.
    game::RoadCreator::path = nullptr;
    engine::FrameLoop::Reset();
}
BENCHMARK(BM_RoadSegmentBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
