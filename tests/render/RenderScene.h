// Helpers for render tests: a hidden SDL window with a GL 3.3 context for the renderer,
// and small meshes (cube, sphere) with outward normals.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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

namespace rendertest {

// One context for the whole test program: creating contexts per test is slow under llvmpipe.
struct GlContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // True only once the context exists. Each early return leaves it false, and the GL tests skip
    // themselves on that.
    bool ok = false;
    static GlContext& Get() {
        // Built on the first call and destroyed at program exit, so tests share it without passing
        // it around.
        static GlContext c;
        return c;
    }
    GlContext() {
        // Function-local statics are destroyed in reverse order of finishing construction.
        // Touching the renderer here completes it before this object, whose destructor still calls
        // Shutdown on it.
        engine::Renderer::Get();  // made first, so it outlives this context's teardown
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        // The attributes have to be set before the window and context are created, since SDL reads
        // them at that point.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window = SDL_CreateWindow("render test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return;
        context = SDL_GL_CreateContext(window);
        ok = context != nullptr;
    }
    // The driver stays loaded until the process ends, so leak reports can name its frames.
    ~GlContext() { engine::Renderer::Get().Shutdown(); }
};

inline std::shared_ptr<engine::Mesh> Cube(float half = 0.5f) {
    auto mesh = engine::Mesh::Create("cube");
    std::vector<glm::vec3> v;
    std::vector<glm::vec3> n;
    std::vector<uint32_t> t;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float sign : {1.0f, -1.0f}) {
            const glm::vec3 normal = axes[a] * sign;
            // Cycling the axes yields the two directions that span the face: for y they are z and
            // x. In this order u × w points along the positive axis.
            const glm::vec3 u = axes[(a + 1) % 3], w = axes[(a + 2) % 3];
            const uint32_t base = static_cast<uint32_t>(v.size());
            for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
                // For the +x face with half 0.5, the corner (−1, −1) becomes (0.5, −0.5, −0.5).
                v.push_back((normal + u * c.x + w * c.y) * half);
                n.push_back(normal);
            }
            // Clockwise from outside: face normal = cross(b − a, c − a) must point along `normal`.
            const glm::vec3 fn = glm::cross(v[base + 1] - v[base], v[base + 2] - v[base]);
            // The corner order suits the positive faces as it stands. On negative ones the cross
            // product still points along the positive axis, so the dot product is below zero and
            // the last two indices swap.
            if (glm::dot(fn, normal) > 0) t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            else t.insert(t.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    // Vertices go in first: triangles are checked against the vertex count, and normals of another
    // length are ignored.
    mesh->SetVertices(v);
    mesh->SetTriangles(t);
    mesh->SetNormals(n);
    return mesh;
}

// Lays out a grid of rings + 1 by segments + 1 vertices, 25 by 33 with the defaults. Both counts
// must be above zero, as they are divisors below.
inline std::shared_ptr<engine::Mesh> Sphere(float radius = 1.0f, int rings = 24, int segments = 32) {
    auto mesh = engine::Mesh::Create("sphere");
    std::vector<glm::vec3> v;
    std::vector<uint32_t> t;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const float th = static_cast<float>(M_PI) * static_cast<float>(r) / static_cast<float>(rings);
            // The last column comes round to the same place as the first, so the seam has two
            // vertices at each height and the index arithmetic needs no wrap-around.
            const float ph = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s) / static_cast<float>(segments);
            v.push_back(radius * glm::vec3(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)));
        }
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // With 33 vertices to a row, r = 1 and s = 2 give a = 35, b = 36, c = 68 and d = 69:
            // two neighbours and the two below them.
            const uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            for (glm::uvec3 tri : {glm::uvec3(a, b, d), glm::uvec3(a, d, c)}) {
                const glm::vec3 fn = glm::cross(v[tri.y] - v[tri.x], v[tri.z] - v[tri.x]);
                const glm::vec3 centre = (v[tri.x] + v[tri.y] + v[tri.z]) / 3.0f;
                // The sphere is centred on the origin, so a triangle's centre doubles as its
                // outward direction. At the top pole a and b coincide, the cross product is zero
                // and that triangle stays as it is, without area.
                if (glm::dot(fn, centre) < 0) std::swap(tri.y, tri.z);
                t.insert(t.end(), {tri.x, tri.y, tri.z});
            }
        }
    mesh->SetVertices(v);
    mesh->SetTriangles(t);
    // Comes after the winding is settled, since the normals are derived from the triangles and
    // would point inwards with them.
    mesh->RecalculateNormals();
    return mesh;
}

// The mesh and material are shared with the caller, so later edits to either show on every object
// placed with them. The tests let FrameLoop::Reset clear the object away and do not free it.
inline engine::GameObject* Place(const std::shared_ptr<engine::Mesh>& mesh, const std::shared_ptr<engine::Material>& m,
                                 glm::vec3 position, const char* name = "thing") {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->AddComponent<engine::MeshFilter>()->sharedMesh = mesh;
    go->AddComponent<engine::MeshRenderer>()->sharedMaterial = m;
    go->transform()->SetPosition(position);
    return go;
}

// No rotation is set, so the camera looks along +z, and things placed at positive z are in front
// of it.
inline engine::Camera* MakeCamera(glm::vec3 position, glm::vec4 background) {
    engine::GameObject* go = engine::GameObject::Create("Main Camera");
    go->tag = "MainCamera";
    auto* cam = go->AddComponent<engine::Camera>();
    cam->backgroundColor = background;
    go->transform()->SetPosition(position);
    return cam;
}

}  // namespace rendertest
