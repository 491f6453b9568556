// Cost of the physics step in a scene shaped like a run (road boxes, terrain chunks, the
// ball), of building a terrain chunk's mesh collider either way, and of ray casts.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TriangleMesh.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

using namespace engine;

namespace {
constexpr int kCells = 60;  // a terrain chunk: 61 × 61 vertices, 7 200 triangles

std::shared_ptr<TriangleMesh> Chunk(float x0, float z0, bool asGrid) {
    std::vector<float> h;
    h.reserve((kCells + 1) * (kCells + 1));
    for (int r = 0; r <= kCells; ++r)
        for (int c = 0; c <= kCells; ++c)
            h.push_back(3.0f * std::sin(0.21f * static_cast<float>(c) + x0) * std::cos(0.17f * static_cast<float>(r) + z0));
    auto mesh = TriangleMesh::FromHeightGrid(kCells + 1, kCells + 1, 1.0f, std::move(h), {x0, 0, z0});
    if (!asGrid) mesh->grid.reset();
    return mesh;
}

void Begin() {
    FrameLoop::Reset();
    Physics::ResetSettings();
    Physics::Install();
}

// 20 terrain chunks (heightfields), 30 road and obstacle boxes, plants and one moving ball,
// stepped as the frame loop does; the ball is placed by a write every step as steering does.
void BM_StepRunScene(benchmark::State& state) {
    Begin();
    for (int i = 0; i < 20; ++i) {
        auto* go = GameObject::Create("chunk");
        go->AddComponent<MeshCollider>()->SetSharedMesh(Chunk(static_cast<float>(i % 5) * kCells - 150.0f,
                                                              static_cast<float>(i / 5) * kCells, true));
    }
    for (int i = 0; i < 30; ++i) {
        auto* go = GameObject::Create("box");
        go->layer = i < 10 ? LayerMask::kRoad : 0;
        go->transform()->SetPosition({0.0f, 5.0f, 3.5f * static_cast<float>(i)});
        go->AddComponent<BoxCollider>()->SetSize(i < 10 ? glm::vec3(2.184f, 0.28f, 3.5f) : glm::vec3(1.5f, 0.5f, 0.05f));
        if (i < 10) go->AddComponent<RigidBody>()->SetKinematic(true);
    }
    auto* ball = GameObject::Create("ball");
    ball->layer = LayerMask::kPlayerRoll;
    ball->AddComponent<SphereCollider>()->SetRadius(0.112f);
    auto* rb = ball->AddComponent<RigidBody>();
    rb->SetUseGravity(false);
    float z = 0.0f;
    for (auto _ : state) {
        z = z > 100.0f ? 0.0f : z + 0.42f;
        rb->SetPosition({0.3f * std::sin(z), 5.25f, z});  // rolling on the road boxes
        FrameLoop::Frame(Time::fixedDeltaTime);
    }
    state.SetLabel("20 chunks + 30 boxes + ball, one step per frame");
    FrameLoop::Reset();
}
BENCHMARK(BM_StepRunScene)->Unit(benchmark::kMicrosecond);

// Step cost with N dynamic boxes falling onto and resting on a ground box.
void BM_StepFallingBodies(benchmark::State& state) {
    Begin();
    auto* ground = GameObject::Create("ground");
    ground->transform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* go = GameObject::Create("body");
        go->transform()->SetPosition({static_cast<float>(i % 10) * 1.5f, 0.5f + static_cast<float>(i / 100),
                                      static_cast<float>((i / 10) % 10) * 1.5f});
        go->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
        go->AddComponent<RigidBody>();
    }
    for (auto _ : state) FrameLoop::Frame(Time::fixedDeltaTime);
    state.counters["bodies"] = static_cast<double>(n);
    FrameLoop::Reset();
}
BENCHMARK(BM_StepFallingBodies)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// Adding a terrain chunk's collider and joining the world (one step), heightfield or tree.
void BuildChunk(benchmark::State& state, bool asGrid) {
    Begin();
    auto keep = GameObject::Create("keep");  // keeps the world alive between iterations
    keep->AddComponent<BoxCollider>();
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = Chunk(0, 0, asGrid);
        auto* go = GameObject::Create("chunk");
        state.ResumeTiming();
        go->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
        FrameLoop::Frame(Time::fixedDeltaTime);
        state.PauseTiming();
        DestroyImmediate(go);
        state.ResumeTiming();
    }
    FrameLoop::Reset();
}
void BM_ChunkColliderHeightfield(benchmark::State& state) { BuildChunk(state, true); }
void BM_ChunkColliderTriangleTree(benchmark::State& state) { BuildChunk(state, false); }
BENCHMARK(BM_ChunkColliderHeightfield)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChunkColliderTriangleTree)->Unit(benchmark::kMicrosecond);

// Downward terrain rays as the vegetation casts them, over 20 chunks, and a missing one.
void BM_RaycastTerrain(benchmark::State& state) {
    Begin();
    for (int i = 0; i < 20; ++i)
        GameObject::Create("chunk")->AddComponent<MeshCollider>()->SetSharedMesh(
            Chunk(static_cast<float>(i % 5) * kCells, static_cast<float>(i / 5) * kCells, state.range(0) != 0));
    FrameLoop::Frame(Time::fixedDeltaTime);
    float x = 0.0f;
    int hits = 0;
    for (auto _ : state) {
        x = x > 290.0f ? 0.37f : x + 1.37f;
        RaycastHit hit;
        hits += Physics::Raycast({x, 1000, 17.3f + x * 0.5f}, {0, -1, 0}, hit, 2000.0f, 1);
    }
    benchmark::DoNotOptimize(hits);
    state.SetLabel(state.range(0) ? "heightfields" : "triangle trees");
    FrameLoop::Reset();
}
BENCHMARK(BM_RaycastTerrain)->Arg(1)->Arg(0)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();

// A chunk's plants joining the world: 32 small static boxes added and one step, beside a
// terrain chunk and a few thousand resting plants (arg: plants already there).
void BM_PlantCollidersJoin(benchmark::State& state) {
    Begin();
    auto* chunk = GameObject::Create("chunk");
    chunk->AddComponent<MeshCollider>()->SetSharedMesh(Chunk(-30.0f, 30.0f, true));
    auto* ball = GameObject::Create("ball");
    ball->AddComponent<SphereCollider>()->SetRadius(0.112f);
    ball->AddComponent<RigidBody>()->SetUseGravity(false);
    auto* holder = GameObject::Create("plants");
    uint32_t seed = 1;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    auto plant = [&] {
        auto* go = GameObject::Create("plant", holder->transform());
        go->isStatic = true;
        go->transform()->SetPosition({next() * 60.0f - 30.0f, 1.0f, next() * 60.0f - 30.0f});
        go->AddComponent<BoxCollider>()->SetSize({0.3f, 0.8f, 0.3f});
        return go;
    };
    for (int64_t i = 0; i < state.range(0); ++i) plant();
    FrameLoop::Frame(Time::fixedDeltaTime);
    std::vector<GameObject*> added;
    for (auto _ : state) {
        for (int i = 0; i < 32; ++i) added.push_back(plant());
        FrameLoop::Frame(Time::fixedDeltaTime);
        state.PauseTiming();
        for (GameObject* go : added) DestroyImmediate(go);
        added.clear();
        FrameLoop::Frame(Time::fixedDeltaTime);
        state.ResumeTiming();
    }
    FrameLoop::Reset();
}
BENCHMARK(BM_PlantCollidersJoin)->Arg(0)->Arg(3000)->Unit(benchmark::kMicrosecond);
