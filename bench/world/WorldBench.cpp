// Cost of one terrain chunk for every shipped world: height map, mesh data, engine mesh and
// collider shape, vegetation sampling, and the whole chunk as the chunk manager creates it;
// and our layered noise map against libnoise's Perlin module over the same grid and octaves.
#include <benchmark/benchmark.h>
#include <libnoise/noise.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/Noise.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics.h"
#include "game/world/EndlessTerrain.h"
#include "game/world/MapGenerator.h"
#include "game/world/MeshGenerator.h"
#include "game/world/Noise.h"
#include "game/world/PlantTemplates.h"
#include "game/world/PoissonDiscSampling.h"
#include "game/world/VegetationHandler.h"
#include "game/world/WorldCatalog.h"

namespace {

std::vector<game::Data>& Worlds() {
    static std::vector<game::Data> worlds = [] {
        std::vector<game::Data> w;
        std::string error;
        if (!game::WorldCatalog::Load(std::string(BEATROLL_SOURCE_ASSETS) + "/worlds.json", w, error))
            fprintf(stderr, "%s\n", error.c_str());
        return w;
    }();
    return worlds;
}

// The generators of one world on a fresh engine, terrain seed fixed.
struct Rig {
    game::MapGenerator* map = nullptr;
    game::EndlessTerrain* terrain = nullptr;
    game::VegetationHandler* vegetation = nullptr;
    explicit Rig(size_t index) {
        engine::FrameLoop::Reset();
        engine::Physics::ResetSettings();
        engine::Physics::Install();
        engine::Random::Seed(1);
        game::Data& world = Worlds().at(index);
        auto* go = engine::GameObject::Create("Generators");
        map = go->AddComponent<game::MapGenerator>();
        terrain = go->AddComponent<game::EndlessTerrain>();
        vegetation = go->AddComponent<game::VegetationHandler>();
        game::PlantTemplates::Build(world);
        game::VegetationHandler::instance = vegetation;
        game::VegetationHandler::vegetationData = world.vegetationData;
        vegetation->StartMe();
        map->terrainData = world.terrainData;
        map->noiseData = world.noiseData;
        map->textureData = world.textureData;
        map->InitializeWithSeed(7);
        terrain->StartMe();
        terrain->InitializeTerrain(world.fullFoV);
    }
    ~Rig() {
        engine::FrameLoop::Reset();
        game::VegetationHandler::instance = nullptr;
        game::EndlessTerrain::instance = nullptr;
        game::EndlessTerrain::mapGenerator = nullptr;
    }
};

void Label(benchmark::State& state) {
    const game::Data& w = Worlds().at(size_t(state.range(0)));
    state.SetLabel(w.displayedName + " " + std::to_string(w.terrainData.mapChunkSize) + "²");
}

void ForEachWorld(benchmark::internal::Benchmark* b) {
    for (size_t i = 0; i < Worlds().size(); ++i) b->Arg(int64_t(i));
    b->Unit(benchmark::kMicrosecond);
}

}  // namespace

static void BM_ChunkHeightMap(benchmark::State& state) {
    Rig rig(size_t(state.range(0)));
    game::Grid<float> grid;
    float x = 0.0f;
    for (auto _ : state) {
        game::Noise::GenerateNoiseMap(glm::vec2(x += 48.0f, 0.0f), grid);
        benchmark::DoNotOptimize(grid.values.data());
    }
    Label(state);
}
BENCHMARK(BM_ChunkHeightMap)->Apply(ForEachWorld);

static void BM_ChunkMeshData(benchmark::State& state) {
    Rig rig(size_t(state.range(0)));
    game::MapData map = rig.map->GenerateMapData(glm::vec2(0.0f));
    const game::TerrainData& t = rig.map->terrainData;
    for (auto _ : state) {
        game::MeshData md = game::MeshGenerator::GenerateTerrainMesh(map.heightMap, t.meshHeightMultiplier,
                                                                     t.meshHeightCurve, t.useFlatShading);
        benchmark::DoNotOptimize(md.vertices().data());
    }
    Label(state);
}
BENCHMARK(BM_ChunkMeshData)->Apply(ForEachWorld);

// The engine mesh and the collider's height grid from finished buffers.
static void BM_ChunkEngineMesh(benchmark::State& state) {
    Rig rig(size_t(state.range(0)));
    game::MapData map = rig.map->GenerateMapData(glm::vec2(0.0f));
    const game::TerrainData& t = rig.map->terrainData;
    game::MeshData md = game::MeshGenerator::GenerateTerrainMesh(map.heightMap, t.meshHeightMultiplier,
                                                                 t.meshHeightCurve, t.useFlatShading);
    for (auto _ : state) {
        auto mesh = md.CreateMesh();
        auto shape = md.useFlatShading() ? md.CreateColliderShape() : mesh->triangleMesh();
        benchmark::DoNotOptimize(shape.get());
    }
    Label(state);
}
BENCHMARK(BM_ChunkEngineMesh)->Apply(ForEachWorld);

// Poisson-disc sampling of one chunk next to two existing neighbours.
static void BM_ChunkVegetationSampling(benchmark::State& state) {
    Rig rig(size_t(state.range(0)));
    const game::Data& w = Worlds().at(size_t(state.range(0)));
    const float size = float(w.terrainData.mapChunkSize - 1) * w.terrainData.uniformScale;
    const float r = w.vegetationData.radius;
    using P = game::PoissonDiscSampling;
    auto west = std::make_shared<P::GeneratedPoints>(P::GeneratePoints({}, r, glm::vec2(size), glm::vec2(-size, 0), 1, 10));
    auto south = std::make_shared<P::GeneratedPoints>(P::GeneratePoints({}, r, glm::vec2(size), glm::vec2(0, -size), 2, 10));
    P::NeighborGrids neighbours{{game::ChunkKey{-1, 0}, west}, {game::ChunkKey{0, -1}, south}};
    uint64_t seed = 3;
    size_t points = 0;
    for (auto _ : state) {
        auto g = P::GeneratePoints(neighbours, r, glm::vec2(size), glm::vec2(0.0f), seed++, 10);
        points = g.points.size();
        benchmark::DoNotOptimize(g.points.data());
    }
    state.counters["plants"] = double(points);
    Label(state);
}
BENCHMARK(BM_ChunkVegetationSampling)->Apply(ForEachWorld);

// A whole chunk as the chunk manager creates it inside one frame: object, renderer, filter,
// collider, height map, mesh, engine mesh, vegetation sampling and the placement's start.
static void BM_WholeChunk(benchmark::State& state) {
    Rig rig(size_t(state.range(0)));
    int k = 0;
    for (auto _ : state) {
        rig.terrain->CheckForChunk(glm::vec2(float(k % 64), float(k / 64)));
        ++k;
        if (k % 64 == 0) {
            state.PauseTiming();
            rig.terrain->Clear();
            rig.vegetation->Clear();
            engine::FrameLoop::Frame(1.0f / 60.0f);
            state.ResumeTiming();
        }
    }
    Label(state);
}
BENCHMARK(BM_WholeChunk)->Apply(ForEachWorld);

// This thread's CPU time: on a shared machine the moments it waits for a processor count for neither side.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Our layered noise over one chunk's grid against libnoise's Perlin module with the same
// octaves, persistence and lacunarity (libnoise at standard quality), as a ratio.
static void BM_NoiseAgainstLibnoise(benchmark::State& state) {
    Rig rig(0);
    const int n = game::Noise::mapWidth;
    const game::NoiseData& nd = rig.map->noiseData;
    noise::module::Perlin perlin;
    perlin.SetOctaveCount(nd.octaves);
    perlin.SetPersistence(nd.persistance);
    perlin.SetLacunarity(nd.lacunarity);
    perlin.SetFrequency(1.0 / nd.noiseScale);
    perlin.SetNoiseQuality(noise::QUALITY_STD);
    std::vector<float> theirs(size_t(n) * size_t(n));
    game::Grid<float> ours;
    double oursSeconds = 0.0, theirsSeconds = 0.0;
    float x = 0.0f;
    for (auto _ : state) {
        x += float(n);
        const double t0 = ThreadSeconds();
        game::Noise::GenerateNoiseMap(glm::vec2(x, 0.0f), ours);
        const double t1 = ThreadSeconds();
        for (int yy = 0; yy < n; ++yy)
            for (int xx = 0; xx < n; ++xx)
                theirs[size_t(yy * n + xx)] = float(perlin.GetValue(double(x + float(xx)), 0.0, double(yy)));
        const double t2 = ThreadSeconds();
        benchmark::DoNotOptimize(ours.values.data());
        benchmark::DoNotOptimize(theirs.data());
        oursSeconds += t1 - t0;
        theirsSeconds += t2 - t1;
    }
    const double iterations = double(state.iterations());
    state.counters["ours_us"] = oursSeconds / iterations * 1e6;
    state.counters["libnoise_us"] = theirsSeconds / iterations * 1e6;
    state.counters["speedup"] = oursSeconds > 0.0 ? theirsSeconds / oursSeconds : 0.0;
    state.SetLabel(std::to_string(n) + "² samples, " + std::to_string(nd.octaves) + " octaves");
}
BENCHMARK(BM_NoiseAgainstLibnoise)->Unit(benchmark::kMicrosecond);

// One chunk's worth of Perlin rows (51 rows of 56 lanes, the steps of five layers) by each kind
// of lanes: scalar, SSE2, AVX2 (the last is skipped on processors without it).
static void BM_PerlinRows(benchmark::State& state) {
    const auto lanes = static_cast<engine::Noise::Lanes>(state.range(0));
    if (!engine::Noise::Supports(lanes)) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    std::vector<float> xs(56), out(56);
    float y = 0.0f;
    for (auto _ : state) {
        for (int layer = 0; layer < 5; ++layer) {
            const float k = 0.02f * std::pow(1.9f, float(layer));
            for (int row = 0; row < 51; ++row) {
                for (size_t i = 0; i < xs.size(); ++i) xs[i] = (float(i) + 1234.5f) * k;
                engine::Noise::PerlinRow(lanes, xs.data(), (y += 1.0f) * k, out.data(), int(xs.size()));
                benchmark::DoNotOptimize(out.data());
            }
        }
    }
    state.SetLabel(lanes == engine::Noise::Lanes::Scalar ? "scalar" : lanes == engine::Noise::Lanes::Sse2 ? "SSE2" : "AVX2");
}
BENCHMARK(BM_PerlinRows)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A chunk built in the background, as the main thread pays for it (its thread CPU time): the
// request, then its slices once the worker is done, each slice on a frame of its own; beside
// it the same chunk built at once (BM_WholeChunk's work, with the same clock).
static void BM_BackgroundChunkMainThread(benchmark::State& state) {
    Rig rig(size_t(state.range(0)));
    double requestSeconds = 0.0, slicesSeconds = 0.0, worstSlice = 0.0, atOnceSeconds = 0.0;
    int k = 0;
    for (auto _ : state) {
        const glm::vec2 key(float(k % 64), float(k / 64));
        game::MapGenerator::alreadyStarted = false;
        const double t0 = ThreadSeconds();
        rig.terrain->CheckForChunk(key + glm::vec2(0.0f, 40.0f));
        const double t1 = ThreadSeconds();
        game::MapGenerator::alreadyStarted = true;
        rig.terrain->CheckForChunk(key);
        const double t2 = ThreadSeconds();
        game::MapGenerator::WaitForWorkers();
        for (int slice = 0; slice < game::EndlessTerrain::kSlicesPerChunk; ++slice) {
            const double s0 = ThreadSeconds();
            rig.terrain->FinishPendingSlice();
            const double s1 = ThreadSeconds();
            slicesSeconds += s1 - s0;
            worstSlice = std::max(worstSlice, s1 - s0);
        }
        atOnceSeconds += t1 - t0;
        requestSeconds += t2 - t1;
        if (++k % 64 == 0) {
            state.PauseTiming();
            rig.vegetation->Clear();
            rig.terrain->Clear();
            engine::FrameLoop::Frame(1.0f / 60.0f);
            state.ResumeTiming();
        }
    }
    const double n = double(state.iterations());
    state.counters["request_us"] = requestSeconds / n * 1e6;
    state.counters["slices_us"] = slicesSeconds / n * 1e6;
    state.counters["worst_slice_us"] = worstSlice * 1e6;
    state.counters["at_once_us"] = atOnceSeconds / n * 1e6;
    Label(state);
}
BENCHMARK(BM_BackgroundChunkMainThread)->Apply(ForEachWorld);

BENCHMARK_MAIN();
