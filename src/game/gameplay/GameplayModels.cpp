/*
 * Builds small meshes in code from points, triangle indices and, for the ball, vertex colours.
 * Box, Cylinder, Coin and Gem gather faces in a Lists through Face, which picks the winding from a
 * rough outward direction, and Build then hands the lists to a new mesh. Ball fills the lists
 * itself as a grid whose neighbouring triangles share vertices. Every call starts from empty
 * lists, so the models share no state.
 */
#include "game/gameplay/GameplayModels.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/Mesh.h"

namespace game {

namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Raw mesh data: each three entries of tris index into verts, and colours is either empty or holds
// one entry per vertex.
struct Lists {
    std::vector<glm::vec3> verts;
    std::vector<uint32_t> tris;
    std::vector<glm::vec4> colours;

    // A flat face with its own vertices, wound so its normal points along `outward`.
    void Face(std::initializer_list<glm::vec3> corners, glm::vec3 outward) {
        const auto base = static_cast<uint32_t>(verts.size());
        verts.insert(verts.end(), corners);
        const auto n = static_cast<uint32_t>(corners.size());
        // The first three corners decide the winding of the whole face, so they must not lie on
        // one line, and the corners must run in order round a flat convex outline.
        const glm::vec3 a = verts[base], b = verts[base + 1], c = verts[base + 2];
        const bool keep = glm::dot(glm::cross(b - a, c - a), outward) > 0.0f;
        // A fan from the first corner: four corners give (0,1,2) and (0,2,3), or (0,2,1) and
        // (0,3,2) when the order has to be turned.
        for (uint32_t k = 1; k + 1 < n; ++k) {
            if (keep) tris.insert(tris.end(), {base, base + k, base + k + 1});
            else tris.insert(tris.end(), {base, base + k + 1, base + k});
        }
    }
    // Moves the lists into the mesh, so a Lists can be built once. Normals come last because they
    // are worked out from the vertices and triangles.
    std::shared_ptr<engine::Mesh> Build(const char* name) {
        auto mesh = engine::Mesh::Create(name);
        mesh->SetVertices(std::move(verts));
        mesh->SetTriangles(std::move(tris));
        if (!colours.empty()) mesh->SetColors(std::move(colours));
        mesh->RecalculateNormals();
        return mesh;
    }
};

// Each step adds one wall quad and one wedge of both caps. Three sides are the least that work:
// with two, e0 + e1 cancels out and leaves no outward direction to normalise.
void Prism(Lists& m, float radius, float y0, float y1, int sides) {
    for (int k = 0; k < sides; ++k) {
        const float a0 = 2.0f * pi * static_cast<float>(k) / static_cast<float>(sides);
        const float a1 = 2.0f * pi * static_cast<float>(k + 1) / static_cast<float>(sides);
        const glm::vec3 e0(radius * std::cos(a0), 0.0f, radius * std::sin(a0));
        const glm::vec3 e1(radius * std::cos(a1), 0.0f, radius * std::sin(a1));
        const glm::vec3 lo(0.0f, y0, 0.0f), hi(0.0f, y1, 0.0f);
        m.Face({e0 + lo, e1 + lo, e1 + hi, e0 + hi}, glm::normalize(e0 + e1));
        m.Face({hi, e0 + hi, e1 + hi}, {0.0f, 1.0f, 0.0f});
        m.Face({lo, e1 + lo, e0 + lo}, {0.0f, -1.0f, 0.0f});
    }
}

}  // namespace

std::shared_ptr<engine::Mesh> GameplayModels::Box(glm::vec3 size, glm::vec3 centre) {
    Lists m;
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 c = centre;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = -1; sign <= 1; sign += 2) {
            glm::vec3 n(0.0f);
            n[axis] = static_cast<float>(sign);
            // The two axes that span the face, taken cyclically: for axis 1 (y) they are 2 (z) and
            // 0 (x).
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            glm::vec3 corners[4];
            // The signs walk round the square, (−,−), (+,−), (+,+), (−,+); a crossing order would
            // fold the face. Face corrects the winding for the negative side.
            const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                glm::vec3 p(0.0f);
                p[axis] = h[axis] * static_cast<float>(sign);
                p[u] = h[u] * su[k];
                p[v] = h[v] * sv[k];
                corners[k] = c + p;
            }
            m.Face({corners[0], corners[1], corners[2], corners[3]}, n);
        }
    }
    return m.Build("Box");
}

std::shared_ptr<engine::Mesh> GameplayModels::Cylinder(float radius, float y0, float y1, int sides) {
    Lists m;
    Prism(m, radius, y0, y1, sides);
    return m.Build("Cylinder");
}

std::shared_ptr<engine::Mesh> GameplayModels::Coin() {
    Lists m;
    constexpr int sides = 20;
    // The disc along z: a prism along y turned so its faces look ahead and back.
    Prism(m, 0.5f, -0.1f, 0.1f, sides);
    // Swapping y and z turns the rim point (0.5, 0.1, 0) into (0.5, 0, 0.1), so the thickness runs
    // along z.
    for (glm::vec3& p : m.verts) p = glm::vec3(p.x, p.z, p.y);
    // The swap mirrors the winding; flip every triangle back.
    for (size_t k = 0; k + 2 < m.tris.size(); k += 3) std::swap(m.tris[k + 1], m.tris[k + 2]);
    return m.Build("Coin");
}

std::shared_ptr<engine::Mesh> GameplayModels::Gem() {
    Lists m;
    constexpr int sides = 6;
    const glm::vec3 top(0.0f, 0.5f, 0.0f), bottom(0.0f, -0.5f, 0.0f);
    for (int k = 0; k < sides; ++k) {
        const float a0 = 2.0f * pi * static_cast<float>(k) / sides, a1 = 2.0f * pi * static_cast<float>(k + 1) / sides;
        const glm::vec3 e0(0.4f * std::cos(a0), 0.1f, 0.4f * std::sin(a0)), e1(0.4f * std::cos(a1), 0.1f, 0.4f * std::sin(a1));
        const glm::vec3 mid = glm::normalize(e0 + e1);
        // The direction need not be the true normal, as Face uses just the sign of a dot product.
        // Adding or taking away 0.6 in y tilts it towards the tip that the triangle belongs to.
        m.Face({top, e0, e1}, mid + glm::vec3(0.0f, 0.6f, 0.0f));
        m.Face({bottom, e1, e0}, mid - glm::vec3(0.0f, 0.6f, 0.0f));
    }
    return m.Build("Gem");
}

std::shared_ptr<engine::Mesh> GameplayModels::Ball(glm::vec3 colourA, glm::vec3 colourB, int rings, int segments) {
    Lists m;
    // Both loops include their end value: the last column lies on the first one and closes the
    // seam with its own vertices. Rings and segments must be at least 1, since both are divisors.
    for (int r = 0; r <= rings; ++r) {
        const float theta = pi * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.0f * pi * static_cast<float>(s) / static_cast<float>(segments);
            m.verts.emplace_back(0.5f * std::sin(theta) * std::cos(phi), 0.5f * std::cos(theta),
                                 0.5f * std::sin(theta) * std::sin(phi));
            // Bands around one axis and a stripe across them: the roll reads at any speed.
            const bool band = ((r * 4) / rings) % 2 == 0;
            // Four bands and four stripes make a checkerboard: with 16 rings and 24 segments, r =
            // 0, s = 0 gets colourB and r = 4, s = 0 gets colourA.
            const bool stripe = (s * 4 / segments) % 2 == 0;
            m.colours.emplace_back(band != stripe ? colourA : colourB, 1.0f);
        }
    }
    const auto row = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r) {
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            const uint32_t a = r * row + s, b = a + row;
            // Same winding rule as the faces: the normal of (a, a+1, b) points outward.
            const glm::vec3 pa = m.verts[a], pb = m.verts[a + 1], pc = m.verts[b + 1];
            // The sphere is centred on the origin, so the sum of the four corners points outward.
            // Both triangles are tested because one of them collapses at each pole: there its
            // cross product is about zero and the other decides.
            const glm::vec3 outward = pa + pb + pc + m.verts[b];
            if (glm::dot(glm::cross(pc - pa, m.verts[b] - pa), outward) > 0.0f || glm::dot(glm::cross(pb - pa, pc - pa), outward) > 0.0f)
                m.tris.insert(m.tris.end(), {a, a + 1, b + 1, a, b + 1, b});
            else
                m.tris.insert(m.tris.end(), {a, b + 1, a + 1, a, b, b + 1});
        }
    }
    auto mesh = engine::Mesh::Create("Ball");
    mesh->SetVertices(std::move(m.verts));
    mesh->SetTriangles(std::move(m.tris));
    mesh->SetColors(std::move(m.colours));
    mesh->RecalculateNormals();
    return mesh;
}

}  // namespace game
