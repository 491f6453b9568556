// Renderer figures under the machine's GL (llvmpipe under Xvfb): draw submission for many
// instanced plants, upload of an edited terrain chunk, and whole frames of a game-sized scene.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"

using namespace engine;

namespace {

// Each benchmark first asks for a GL 3.3 core context, then builds its scene from game objects and
// calls the renderer directly, without stepping the frame loop. glFinish in the timed loop waits
// until GL has completed the work, and the figures use wall time, since rasterising may happen
// outside the calling thread. Resetting the frame loop ends a scene, while the context and
// renderer stay for the next benchmark. The outcome of the first attempt is kept, so after a
// failure every benchmark here skips with an error.
bool Context() {
    static bool ok = [] {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        // SDL applies these attributes when it creates the window and context, so they have to be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!w || !SDL_GL_CreateContext(w)) return false;
        // Init comes last because creating the context also makes it current on this thread, and
        // GL calls need a current context.
        return Renderer::Get().Init({.msaaSamples = 4, .presentToWindow = false});
    }();
    return ok;
}

// A grid like a terrain chunk: (n + 1)² vertices, 2n² triangles, wavy heights.
std::shared_ptr<Mesh> Grid(int n, float cell, float phase = 0.0f) {
    // n cells need n + 1 vertices along a side: n = 60 gives 61 rows and 3721 heights.
    const int rows = n + 1;
    std::vector<float> heights(static_cast<size_t>(rows * rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < rows; ++c)
            heights[static_cast<size_t>(r * rows + c)] = 3.0f * std::sin(0.3f * static_cast<float>(c) + phase) *
                                                         std::cos(0.2f * static_cast<float>(r));
    auto mesh = Mesh::Create("chunk");
    mesh->SetTriangleMesh(TriangleMesh::FromHeightGrid(rows, rows, cell, heights));
    mesh->RecalculateNormals();
    return mesh;
}

std::shared_ptr<Mesh> Plant() {
    auto mesh = Mesh::Create("plant");
    // A small four-sided pyramid.
    mesh->SetVertices({{-0.3f, 0, -0.3f}, {0.3f, 0, -0.3f}, {0.3f, 0, 0.3f}, {-0.3f, 0, 0.3f}, {0, 1.2f, 0}});
    // Four triangles meet at the apex, vertex 4. The base has none, so a plant costs 4 triangles.
    mesh->SetTriangles({0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0});
    mesh->RecalculateNormals();
    return mesh;
}

// The pointers are moved into the components, so callers that pass the same mesh and material many
// times get objects sharing one of each, which is what lets the plants be instanced.
GameObject* Place(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> m, glm::vec3 p) {
    GameObject* go = GameObject::Create("o");
    go->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
    go->AddComponent<MeshRenderer>()->sharedMaterial = std::move(m);
    go->transform()->SetPosition(p);
    return go;
}

void SetUpScene(int plants, int chunks) {
    FrameLoop::Reset();
    Screen::Set(540, 1170);
    RenderSettings::fog = true;
    RenderSettings::fogColor = {0.6f, 0.8f, 1.0f, 1.0f};
    RenderSettings::fogStartDistance = 60.0f;
    RenderSettings::fogEndDistance = 200.0f;
    GameObject* camObject = GameObject::Create("cam");
    camObject->tag = "MainCamera";
    auto* cam = camObject->AddComponent<Camera>();
    // With the background in the fog colour, terrain that fades out in the distance blends into it
    // without a visible edge.
    cam->backgroundColor = RenderSettings::fogColor;
    camObject->transform()->SetPosition({0, 25, -20});
    camObject->transform()->SetEulerAngles({25, 0, 0});
    auto terrain = Material::Create("terrain");
    terrain->heightBanded = true;
    // Grid multiplies a sine and a cosine by 3, so its heights stay within the -3 to 3 given here.
    terrain->bands = {.colors = {{0.2f, 0.4f, 0.9f}, {0.3f, 0.7f, 0.3f}, {0.9f, 0.9f, 0.9f}},
                      .startHeights = {0, 0.4f, 0.8f}, .blends = {0, 0.1f, 0.1f}, .minHeight = -3, .maxHeight = 3};
    // Three chunks per row, 60 units apart like their size. Chunk 4 lands at x = -30, z = 120. The
    // index also serves as the phase, so each chunk has a mesh of its own and cannot share one as
    // the plants do.
    for (int i = 0; i < chunks; ++i)
        Place(Grid(60, 1.0f, static_cast<float>(i)), terrain, {static_cast<float>((i % 3) - 1) * 60.0f - 30.0f, 0,
                                                              static_cast<float>(i / 3) * 60.0f + 60.0f});
    auto plant = Plant();
    auto green = Material::Create("plant");
    green->color = {0.2f, 0.6f, 0.2f, 1};
    // Rows of 50 plants: x runs from -37.5 to 36, and plant 1999 stands in row 39 at z = 83.
    for (int i = 0; i < plants; ++i)
        Place(plant, green, {static_cast<float>(i % 50) * 1.5f - 37.5f, 0, static_cast<float>(i / 50) * 2.0f + 5.0f});
}

// 2000 copies of one plant: culling, sorting, instance upload and one draw per frame.
void BM_InstancedPlants2000(benchmark::State& state) {
    if (!Context()) return state.SkipWithError("no GL context");
    SetUpScene(2000, 0);
    for (auto _ : state) {
        Renderer::Get().Render();
        glFinish();
    }
    state.counters["draws"] = Renderer::Get().stats().drawCalls;
    state.counters["instances"] = Renderer::Get().stats().instances;
    FrameLoop::Reset();
}
BENCHMARK(BM_InstancedPlants2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Re-uploading an edited 60 × 60 terrain chunk (3721 vertices, 7200 triangles).
void BM_TerrainChunkUpload(benchmark::State& state) {
    if (!Context()) return state.SkipWithError("no GL context");
    SetUpScene(0, 1);
    Screen::Set(64, 64);  // keep the frame's fill out of the figure
    // The scene was built with no plants and one chunk, so the first active renderer is the
    // terrain.
    Mesh* mesh = MeshRenderer::Active()[0]->mesh();
    // A copy, so that the same positions can be handed back on every pass and the shape stays
    // unchanged while the upload is repeated.
    const std::vector<glm::vec3> positions = mesh->vertices();
    for (auto _ : state) {
        mesh->SetVertices(positions);  // bumps the version: the next frame uploads
        Renderer::Get().Render();
        glFinish();
    }
    FrameLoop::Reset();
}
BENCHMARK(BM_TerrainChunkUpload)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Whole frames at 540 × 1170: nine chunks (≈ 65 000 triangles), lit and fogged, 500 plants.
void BM_GameSizedFrame(benchmark::State& state) {
    if (!Context()) return state.SkipWithError("no GL context");
    // Nine chunks of 7200 triangles and 500 plants of 4 make 66 800 in the scene.
    SetUpScene(500, 9);
    for (auto _ : state) {
        Renderer::Get().Render();
        glFinish();
    }
    // A rate over wall time because of UseRealTime below: 50 ms per frame reads as 20.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = Renderer::Get().stats().triangles;
    FrameLoop::Reset();
}
BENCHMARK(BM_GameSizedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
