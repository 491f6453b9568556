/*
 * Builds a plant's mesh by stacking simple solids (frustums, jittered blobs, crystals) into a
 * triangle list with a colour per vertex. A table maps a shape's name to a function that places
 * the solids through a Builder. Build runs that function twice, on a full and on a coarse Builder,
 * so both looks come from the same measurements. Finish then rotates the points into the
 * template's frame and makes the engine mesh, the coarse one being hung on the full one as its
 * distant look.
 */
#include "game/world/PlantMeshes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace game {

namespace {

constexpr float kPi = 3.14159265f;

// Collects unshared triangles (faceted, low-poly) with one colour per face, authored y-up.
// A coarse builder makes the distant look: half the sides, blobs as octahedra, no caps on the
// ground.
class Builder {
public:
    explicit Builder(bool coarseLook = false) : coarse(coarseLook) {}
    // Adds one position and one colour per corner, so the two lists stay the same length; the
    // corner order sets which way the face looks.
    void Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 color) {
        for (glm::vec3 p : {a, b, c}) {
            positions.push_back(p);
            colors.emplace_back(color, 1.0f);
        }
    }
    // An n-sided frustum from radius r0 at y0 to r1 at y1 (r1 = 0: a cone), with caps.
    void Frustum(glm::vec3 base, int sides, float r0, float r1, float height, glm::vec3 color, float twist = 0.0f) {
        // Fewer than three sides would enclose no area: 8 becomes 4 and 7 becomes 3, while 5 / 2 =
        // 2 is raised to 3.
        if (coarse) sides = std::max(3, sides / 2);
        const bool bottomCap = !(coarse && base.y <= 0.0f);  // a cap on the ground is never seen
        for (int i = 0; i < sides; ++i) {
            float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides) + twist;
            float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(sides) + twist;
            glm::vec3 d0(std::cos(a0), 0.0f, std::sin(a0)), d1(std::cos(a1), 0.0f, std::sin(a1));
            glm::vec3 top(0.0f, height, 0.0f);
            glm::vec3 b0 = base + d0 * r0, b1 = base + d1 * r0;
            glm::vec3 t0 = base + top + d0 * r1, t1 = base + top + d1 * r1;
            // Outward faces: seen from outside, corners run b0, t0, b1 (normal = (t0−b0) × (b1−b0)).
            Triangle(b0, t0, b1, color);
            // On a cone t0 and t1 coincide, so this triangle and the top cap would have no area
            // and are left out.
            if (r1 > 0.0f) Triangle(b1, t0, t1, color);
            if (bottomCap) Triangle(base, b0, b1, color * 0.8f);
            if (r1 > 0.0f) Triangle(base + top, t1, t0, color);
        }
    }
    // A jittered icosahedron stretched by `radii`: crowns, bushes, rocks, caps.
    void Blob(glm::vec3 centre, glm::vec3 radii, glm::vec3 color, unsigned seed, float jitter) {
        if (coarse) {
            Octahedron(centre, radii, color, seed, jitter);
            return;
        }
        const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
        std::array<glm::vec3, 12> v = {glm::vec3(-1, t, 0), {1, t, 0}, {-1, -t, 0}, {1, -t, 0},
                                       {0, -1, t},          {0, 1, t}, {0, -1, -t}, {0, 1, -t},
                                       {t, 0, -1},          {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
        // Normalising first makes radii the true half-axes. Corners are jittered once, before any
        // face is built, so faces sharing a corner still meet there without gaps.
        for (size_t i = 0; i < v.size(); ++i) v[i] = centre + glm::normalize(v[i]) * radii * Jitter(seed, i, jitter);
        static constexpr int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                             {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
        Faces(v.data(), faces, centre, radii, color);
    }
    // The coarse blob: six jittered corners on the axes.
    void Octahedron(glm::vec3 centre, glm::vec3 radii, glm::vec3 color, unsigned seed, float jitter) {
        // These directions already have unit length, so Blob's normalising step is not needed; 8
        // faces stand in for its 20.
        std::array<glm::vec3, 6> v = {glm::vec3(1, 0, 0), {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (size_t i = 0; i < v.size(); ++i) v[i] = centre + v[i] * radii * Jitter(seed, i, jitter);
        static constexpr int faces[8][3] = {{2, 0, 4}, {2, 4, 1}, {2, 1, 5}, {2, 5, 0},
                                            {3, 4, 0}, {3, 1, 4}, {3, 5, 1}, {3, 0, 5}};
        Faces(v.data(), faces, centre, radii, color);
    }
    // A corner's scale: 1 ± jitter/2, the same for a seed and corner on every run.
    static float Jitter(unsigned seed, size_t corner, float jitter) {
        // Unsigned arithmetic wraps by definition, which keeps the hash repeatable. Its low ten
        // bits are scaled to 0..1, so a jitter of 0.35 gives scales from 0.825 to 1.175.
        unsigned h = (seed + static_cast<unsigned>(corner) * 2654435761u) ^ 0x9e3779b9u;
        h ^= h >> 15, h *= 2246822519u, h ^= h >> 13;
        return 1.0f + jitter * (static_cast<float>(h & 1023u) / 1023.0f - 0.5f);
    }
    // The faces of a jittered solid, each kept outward whatever the jitter did, the lower ones
    // shaded darker.
    template <size_t N>
    void Faces(const glm::vec3* v, const int (&faces)[N][3], glm::vec3 centre, glm::vec3 radii, glm::vec3 color) {
        for (const auto& f : faces) {
            glm::vec3 a = v[size_t(f[0])], b = v[size_t(f[1])], c = v[size_t(f[2])];
            glm::vec3 n = glm::cross(b - a, c - a);
            // A normal pointing back towards the centre means reversed winding, and swapping two
            // corners turns it round. This relies on centre lying inside the solid.
            if (glm::dot(n, (a + b + c) / 3.0f - centre) < 0.0f) std::swap(b, c);
            // Brightness follows the height of the face's middle relative to radii.y, which must
            // not be zero: 0.85 from half a radius below the centre downwards, 0.925 level with
            // it, 1 from half a radius above.
            float shade = 0.85f + 0.15f * glm::clamp(((a + b + c) / 3.0f - centre).y / radii.y + 0.5f, 0.0f, 1.0f);
            Triangle(a, b, c, color * shade);
        }
    }
    // A pointed hexagonal crystal: a prism with a pyramid on top.
    void Crystal(glm::vec3 base, float radius, float height, float lean, glm::vec3 color) {
        const int sides = coarse ? 3 : 6;
        // The y part of up is always positive, so its cross product with z cannot vanish, and
        // side, fwd and up form a perpendicular unit frame. Height is measured along the leaning
        // axis: with lean 0.45 and height 0.55 the tip rises only about 0.49.
        glm::vec3 up = glm::normalize(glm::vec3(lean, 1.0f, lean * 0.5f));
        glm::vec3 side = glm::normalize(glm::cross(up, glm::vec3(0, 0, 1)));
        glm::vec3 fwd = glm::cross(side, up);
        glm::vec3 tip = base + up * height;
        glm::vec3 shoulder = base + up * (height * 0.75f);
        for (int i = 0; i < sides; ++i) {
            float a0 = 2.0f * kPi * static_cast<float>(i) / sides, a1 = 2.0f * kPi * static_cast<float>(i + 1) / sides;
            glm::vec3 d0 = side * std::cos(a0) + fwd * std::sin(a0), d1 = side * std::cos(a1) + fwd * std::sin(a1);
            glm::vec3 b0 = base + d0 * radius, b1 = base + d1 * radius;
            glm::vec3 s0 = shoulder + d0 * radius, s1 = shoulder + d1 * radius;
            glm::vec3 n = glm::cross(s0 - b0, b1 - b0);
            // The sum d0 + d1 points out through the middle of this side, so its dot product with
            // n tells which corner order faces outward; the pyramid's face above follows the same
            // choice.
            bool outward = glm::dot(n, d0 + d1) > 0.0f;
            // Alternating 0.8 and 1 sets neighbouring sides apart. With the coarse three sides the
            // last and the first both get 0.8.
            float shade = 0.8f + 0.2f * static_cast<float>(i % 2);
            if (outward) {
                Triangle(b0, s0, b1, color * shade);
                Triangle(b1, s0, s1, color * shade);
                Triangle(s0, tip, s1, color * (shade + 0.15f));
            } else {
                Triangle(b0, b1, s0, color * shade);
                Triangle(b1, s1, s0, color * shade);
                Triangle(s0, s1, tip, color * (shade + 0.15f));
            }
        }
    }

    // Call it once, after the last solid: it rotates the positions in place and moves the buffers
    // out.
    std::shared_ptr<engine::Mesh> Finish(const std::string& name) {
        // y-up authoring → the template's z-up frame: (x, y, z) → (x, −z, y), a proper rotation.
        for (glm::vec3& p : positions) p = glm::vec3(p.x, -p.z, p.y);
        // Must be sized before positions is moved away. No vertex is shared, so the indices just
        // count up and the recalculated normals stay faceted.
        std::vector<uint32_t> indices(positions.size());
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint32_t>(i);
        auto mesh = engine::Mesh::Create(name);
        mesh->SetVertices(std::move(positions));
        mesh->SetTriangles(std::move(indices));
        mesh->SetColors(std::move(colors));
        mesh->RecalculateNormals();
        return mesh;
    }

private:
    bool coarse = false;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec4> colors;
};

// The trunk ends at 0.5, inside the crown, whose underside lies near 0.38, so no gap shows between
// them. Different seeds keep the two blobs from looking alike.
void Broadleaf(Builder& b, glm::vec3 crown, glm::vec3 trunk) {
    b.Frustum({0, 0, 0}, 6, 0.08f, 0.05f, 0.5f, trunk);
    b.Blob({0, 0.68f, 0}, {0.34f, 0.3f, 0.34f}, crown, 1u, 0.35f);
    b.Blob({0.14f, 0.86f, 0.05f}, {0.2f, 0.18f, 0.2f}, crown * 1.08f, 7u, 0.3f);
}

// The cones overlap in height (0.18 to 0.58, 0.42 to 0.76, 0.64 to 1.0), which hides each upper
// cone's base rim centre in the one below; the growing twist keeps their edges from lining up.
void Pine(Builder& b, glm::vec3 needles, glm::vec3 trunk) {
    b.Frustum({0, 0, 0}, 5, 0.06f, 0.05f, 0.22f, trunk);
    b.Frustum({0, 0.18f, 0}, 7, 0.34f, 0.0f, 0.4f, needles * 0.9f, 0.2f);
    b.Frustum({0, 0.42f, 0}, 7, 0.26f, 0.0f, 0.34f, needles, 0.6f);
    b.Frustum({0, 0.64f, 0}, 7, 0.17f, 0.0f, 0.36f, needles * 1.1f, 1.0f);
}

// Each arm is a short stub overlapping the body and an upright piece overlapping the stub: on the
// right the stub reaches x = 0.16 and the upright starts near 0.135. Moving one part means moving
// its neighbour.
void Cactus(Builder& b, glm::vec3 body, glm::vec3 flower) {
    b.Frustum({0, 0, 0}, 8, 0.11f, 0.1f, 0.85f, body);
    b.Blob({0, 0.86f, 0}, {0.1f, 0.06f, 0.1f}, body, 3u, 0.1f);
    b.Frustum({0.1f, 0.32f, 0}, 6, 0.06f, 0.06f, 0.06f, body);
    b.Frustum({0.2f, 0.3f, 0}, 6, 0.065f, 0.055f, 0.3f, body);
    b.Frustum({-0.1f, 0.45f, 0}, 6, 0.055f, 0.055f, 0.05f, body);
    b.Frustum({-0.18f, 0.44f, 0}, 6, 0.055f, 0.05f, 0.22f, body);
    b.Blob({0, 0.93f, 0}, {0.05f, 0.04f, 0.05f}, flower, 5u, 0.2f);
}

// Both blobs reach below y = 0 (0.14 − 0.3 for the large one), so the rock looks sunk into the
// ground rather than resting on a point.
void Rock(Builder& b, glm::vec3 stone, glm::vec3 moss) {
    b.Blob({0, 0.14f, 0}, {0.5f, 0.3f, 0.42f}, stone, 11u, 0.5f);
    b.Blob({0.3f, 0.08f, 0.18f}, {0.22f, 0.15f, 0.2f}, glm::mix(stone, moss, 0.3f), 13u, 0.5f);
}

void Bush(Builder& b, glm::vec3 leaves, glm::vec3 berries) {
    b.Blob({0, 0.2f, 0}, {0.32f, 0.24f, 0.3f}, leaves, 17u, 0.35f);
    b.Blob({0.22f, 0.14f, 0.1f}, {0.2f, 0.16f, 0.2f}, leaves * 0.92f, 19u, 0.35f);
    b.Blob({-0.2f, 0.15f, -0.08f}, {0.22f, 0.17f, 0.2f}, leaves * 1.06f, 23u, 0.35f);
    // The berry centres lie just inside the main blob's unjittered surface, at about 0.91 and 0.94
    // of its radius, so the berries stay partly buried.
    b.Blob({0.1f, 0.38f, 0.12f}, {0.05f, 0.05f, 0.05f}, berries, 29u, 0.1f);
    b.Blob({-0.12f, 0.33f, 0.2f}, {0.05f, 0.05f, 0.05f}, berries, 31u, 0.1f);
}

void Mushroom(Builder& b, glm::vec3 cap, glm::vec3 stem) {
    b.Frustum({0, 0, 0}, 7, 0.1f, 0.08f, 0.5f, stem);
    b.Frustum({0, 0.45f, 0}, 9, 0.38f, 0.0f, 0.3f, cap, 0.3f);
    // The underside widens from 0.3 to 0.38 and ends at 0.45, exactly at the cap's rim. It needs
    // the cap's side count and twist, or the two rims would not meet.
    b.Frustum({0, 0.43f, 0}, 9, 0.3f, 0.38f, 0.02f, stem * 0.9f, 0.3f);
}

// Crystal makes no bottom face, so the low blob is there to cover the crystals' feet; the opposite
// leans spread the two small ones apart.
void Crystals(Builder& b, glm::vec3 glow, glm::vec3 base) {
    b.Blob({0, 0.02f, 0}, {0.3f, 0.1f, 0.3f}, base, 37u, 0.4f);
    b.Crystal({0, 0, 0}, 0.12f, 0.95f, 0.05f, glow);
    b.Crystal({0.14f, 0, 0.05f}, 0.08f, 0.55f, 0.45f, glow * 0.9f);
    b.Crystal({-0.12f, 0, -0.06f}, 0.07f, 0.45f, -0.5f, glow * 1.1f);
}

void Lollipop(Builder& b, glm::vec3 candy, glm::vec3 stick) {
    b.Frustum({0, 0, 0}, 6, 0.035f, 0.035f, 0.62f, stick);
    b.Blob({0, 0.78f, 0}, {0.24f, 0.24f, 0.09f}, candy, 41u, 0.1f);
    // Shifted by 0.02 in z, the inner disc reaches 0.10 against the candy's 0.09, so it shows on
    // the +z side only.
    b.Blob({0, 0.78f, 0.02f}, {0.14f, 0.14f, 0.08f}, glm::mix(candy, stick, 0.6f), 43u, 0.1f);
}

using ShapeFn = void (*)(Builder&, glm::vec3, glm::vec3);
struct ShapeEntry {
    const char* name;
    ShapeFn build;
};
// The order here is the order Shapes returns. Names must be unique, since Build runs every entry
// that matches.
constexpr ShapeEntry kShapes[] = {{"broadleaf", Broadleaf}, {"pine", Pine},         {"cactus", Cactus},
                                  {"rock", Rock},           {"bush", Bush},         {"mushroom", Mushroom},
                                  {"crystal", Crystals},    {"lollipop", Lollipop}};

}  // namespace

const std::vector<std::string>& PlantMeshes::Shapes() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const ShapeEntry& s : kShapes) n.emplace_back(s.name);
        return n;
    }();
    return names;
}

bool PlantMeshes::HasShape(std::string_view shape) {
    return std::any_of(std::begin(kShapes), std::end(kShapes), [&](const ShapeEntry& s) { return shape == s.name; });
}

// A shape not in the table adds no triangles and yields two empty meshes instead of an error;
// HasShape tells beforehand. For a broadleaf the full look has 24 + 20 + 20 = 64 triangles and the
// distant one 9 + 8 + 8 = 25.
std::shared_ptr<engine::Mesh> PlantMeshes::Build(const PlantDef& def) {
    Builder b, coarse(true);
    for (const ShapeEntry& s : kShapes)
        if (def.shape == s.name) {
            s.build(b, def.primaryColor, def.secondaryColor);
            s.build(coarse, def.primaryColor, def.secondaryColor);
        }
    std::shared_ptr<engine::Mesh> mesh = b.Finish(def.name);
    mesh->distant = coarse.Finish(def.name + " (distant)");
    return mesh;
}

}  // namespace game
