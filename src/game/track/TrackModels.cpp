/*
 * Builds the pillar and road-piece meshes and paints the road's texture, purely from constants and
 * formulas. The mesh functions append faces to a MeshLists, giving each face its own vertices, and
 * Build then hands the lists over to an engine mesh. RoadPiece and RoadTexture are tied together
 * through surfaceMaxU and rimU: the piece picks its colours by u, the texture paints those same
 * ranges, so a change to the split has to suit both.
 */
#include "game/track/TrackModels.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/Mesh.h"

namespace game {

namespace {

struct MeshLists {
    std::vector<glm::vec3> verts;
    std::vector<glm::vec2> uvs;
    std::vector<uint32_t> tris;

    // A flat quad a-b-c-d (in order around its edge) with its own four vertices, wound
    // so that its face normal points along `outward`.
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward, glm::vec2 ua, glm::vec2 ub,
              glm::vec2 uc, glm::vec2 ud) {
        // Taken before the insert, so the new indices start at this face's first vertex.
        const auto base = static_cast<uint32_t>(verts.size());
        verts.insert(verts.end(), {a, b, c, d});
        uvs.insert(uvs.end(), {ua, ub, uc, ud});
        // The normal of a-b-c decides the winding: if it points against `outward`, the last two
        // indices of each triangle are swapped. Callers may therefore list corners in either
        // direction, but the four must lie in one plane because d is not tested.
        const bool keep = glm::dot(glm::cross(b - a, c - a), outward) > 0.0f;
        if (keep) tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else tris.insert(tris.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    void Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 outward, glm::vec2 uv) {
        const auto base = static_cast<uint32_t>(verts.size());
        verts.insert(verts.end(), {a, b, c});
        uvs.insert(uvs.end(), {uv, uv, uv});
        if (glm::dot(glm::cross(b - a, c - a), outward) > 0.0f) tris.insert(tris.end(), {base, base + 1, base + 2});
        else tris.insert(tris.end(), {base, base + 2, base + 1});
    }
    // Moves the lists out, so one MeshLists yields one mesh. Since faces share no vertices, the
    // recalculated normals stay flat per face.
    std::shared_ptr<engine::Mesh> Build(const char* name) {
        auto mesh = engine::Mesh::Create(name);
        mesh->SetVertices(std::move(verts));
        mesh->SetTriangles(std::move(tris));
        mesh->SetUVs(std::move(uvs));
        mesh->RecalculateNormals();
        return mesh;
    }
};

// An octagonal prism between heights y0 and y1, optionally closed on top.
void Octagon(MeshLists& m, float radius, float y0, float y1, bool top) {
    constexpr int sides = 8;
    const float step = 2.0f * std::numbers::pi_v<float> / sides;
    for (int k = 0; k < sides; ++k) {
        // The half step turns the prism so that flat sides, not corners, face the x and z axes:
        // side 7 runs from 337.5° to 382.5°, centred on +x. `radius` reaches to the corners; the
        // sides lie at about 0.92 of it.
        const float a0 = step * (static_cast<float>(k) + 0.5f);
        const float a1 = step * (static_cast<float>(k) + 1.5f);
        const glm::vec3 e0(radius * std::cos(a0), 0.0f, radius * std::sin(a0));
        const glm::vec3 e1(radius * std::cos(a1), 0.0f, radius * std::sin(a1));
        // Both corners have height 0 and equal radius, so their sum points horizontally through
        // the middle of the side.
        const glm::vec3 outward = glm::normalize(e0 + e1);
        const glm::vec3 up(0.0f, y1, 0.0f);
        const glm::vec3 down(0.0f, y0, 0.0f);
        m.Quad(e0 + down, e1 + down, e1 + up, e0 + up, outward, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f},
               {0.0f, 1.0f});
        if (top) m.Triangle(up, e0 + up, e1 + up, {0.0f, 1.0f, 0.0f}, {0.5f, 0.5f});
    }
}

}  // namespace

std::shared_ptr<engine::Mesh> TrackModels::Pillar() {
    MeshLists m;
    // 18 - 1.5 = 16.5: the column ends open here and the wider head begins, its underside covering
    // the column's open top.
    constexpr float headStart = pillarHeight - 1.5f;
    Octagon(m, 1.0f, 0.0f, headStart, false);
    Octagon(m, 1.6f, headStart, pillarHeight, true);
    // Underside of the head plate, seen from below.
    constexpr int sides = 8;
    const float step = 2.0f * std::numbers::pi_v<float> / sides;
    for (int k = 0; k < sides; ++k) {
        // Same angles as in Octagon, so these triangles meet the lower edge of the head without
        // gaps.
        const float a0 = step * (static_cast<float>(k) + 0.5f);
        const float a1 = step * (static_cast<float>(k) + 1.5f);
        const glm::vec3 c(0.0f, headStart, 0.0f);
        m.Triangle(c, c + glm::vec3(1.6f * std::cos(a0), 0.0f, 1.6f * std::sin(a0)),
                   c + glm::vec3(1.6f * std::cos(a1), 0.0f, 1.6f * std::sin(a1)), {0.0f, -1.0f, 0.0f}, {0.5f, 0.5f});
    }
    return m.Build("Pillar");
}

std::shared_ptr<engine::Mesh> TrackModels::RoadPiece() {
    MeshLists m;
    const float hx = pieceWidth * 0.5f;
    const float hy = pieceHeight * 0.5f;
    const float hz = pieceLength * 0.5f;
    // With the present sizes inner is 1 - 0.12 = 0.88 and surface is 0.5 - 0.15 = 0.35.
    const float inner = hx - rimWidth;
    const float surface = hy - surfaceDrop;
    // The cross-section from the bottom left, around the top, to the bottom right.
    const glm::vec2 profile[] = {{-hx, -hy}, {-hx, hy},     {-inner, hy}, {-inner, surface},
                                 {inner, surface}, {inner, hy}, {hx, hy},     {hx, -hy}};
    constexpr int count = 8;
    for (int k = 0; k < count; ++k) {
        const glm::vec2 a = profile[k];
        // The modulo closes the outline: k = 7 joins the bottom right to the bottom left and makes
        // the underside.
        const glm::vec2 b = profile[(k + 1) % count];
        const glm::vec2 edge = b - a;
        // Outward normal of a clockwise-listed outline in the x-y plane.
        const glm::vec3 outward = glm::normalize(glm::vec3(-edge.y, edge.x, 0.0f));
        // Edge 3 joins the two inner points at surface height; reordering the profile means
        // changing this index.
        const bool isSurface = k == 3;
        // Maps the driving surface from x = -0.88 … 0.88 to u = 0 … 0.8; other faces get the
        // constant 0.9 and so take the rim colour.
        auto u = [&](float x) { return isSurface ? (x + inner) / (2.0f * inner) * surfaceMaxU : rimU; };
        // Side faces run along z with v from 0 to 1, so one texture height covers one piece. The
        // two ends at ±hz stay open.
        m.Quad({a.x, a.y, -hz}, {b.x, b.y, -hz}, {b.x, b.y, hz}, {a.x, a.y, hz}, outward, {u(a.x), 0.0f},
               {u(b.x), 0.0f}, {u(b.x), 1.0f}, {u(a.x), 1.0f});
    }
    return m.Build("RoadPiece");
}

engine::Bitmap TrackModels::RoadTexture(int size, const unsigned char rim[3]) {
    return RoadTexture(size, glm::vec3(248.0f, 249.0f, 252.0f) / 255.0f, glm::vec3(rim[0], rim[1], rim[2]) / 255.0f);
}

engine::Bitmap TrackModels::RoadTexture(int size, glm::vec3 surface, glm::vec3 rim) {
    auto bytes = [](glm::vec3 c) {
        // Rounding before the cast matters: a product that lands just under 248 would otherwise be
        // truncated to 247.
        const glm::vec3 b = glm::round(glm::clamp(c, 0.0f, 1.0f) * 255.0f);
        return glm::u8vec4(static_cast<uint8_t>(b.r), static_cast<uint8_t>(b.g), static_cast<uint8_t>(b.b), 255);
    };
    const glm::u8vec4 rimPixel = bytes(rim);
    const glm::u8vec4 surfacePixel = bytes(surface);
    // The chevrons and edge lines: the surface a little darker and bluer.
    const glm::u8vec4 linePixel = bytes(surface * glm::vec3(0.863f, 0.892f, 0.937f));
    engine::Bitmap image;
    image.Resize(size, size);
    for (int y = 0; y < size; ++y) {
        // Samples at pixel centres, hence the half.
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
        for (int x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            glm::u8vec4 c;
            // The border lies halfway, at u = 0.85, which leaves 0.05 on either side so that
            // filtering near 0.8 or at 0.9 does not mix the two colours.
            if (u > (surfaceMaxU + rimU) * 0.5f) {
                c = rimPixel;
            } else {
                // A chevron across the surface pointing ahead (+v): lines of v + 0.35 |x|.
                const float across = std::fabs(u / surfaceMaxU * 2.0f - 1.0f);
                // In the middle the stripe starts at v = 0, at the edges (across = 1) at v = 0.65,
                // so the middle leads. Keeping just the fraction lets the pattern continue from
                // one piece to the next.
                const float w = v + 0.35f * across;
                const float f = w - std::floor(w);
                const bool stripe = f < 0.16f;
                // Between u = 0.8 and 0.85 `across` exceeds 1, so the edge line's colour carries
                // on up to the rim strip.
                const bool edgeLine = across > 0.93f;
                c = stripe || edgeLine ? linePixel : surfacePixel;
            }
            image.SetPixel(x, y, c);
        }
    }
    return image;
}

}  // namespace game
