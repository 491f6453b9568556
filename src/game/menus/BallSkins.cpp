/*
 * Builds the ball skins from one table of colours, patterns and finishes. Make bakes Pattern into
 * a texture for the shared sphere mesh, then shades the same Pattern again, pixel by pixel, into a
 * flat preview. AttachModel hands the finished mesh and material to a ball field through an
 * inactive child object. A skin's place in the table is also its save id, so the order of the rows
 * matters as much as their contents.
 */
#include "game/menus/BallSkins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "game/menus/BallField.h"

namespace game {
namespace {

// Colour a shows where the pattern's weight is 0 and b where it is 1. A new skin belongs at the
// end of the table, with BallSkins::count raised to match, since inserting one would shift the ids
// after it.
struct Def {
    const char* name;
    glm::vec3 a, b;
    int pattern;  // 0 plain, 1 stripes, 2 dots, 3 checker, 4 band, 5 zigzag, 6 gradient, 7 swirl
    float xRotation;
    int kind;  // 0 glossy, 1 metallic, 2 glowing
};

// Save ids are the skins' identities in saved progress: never renumber them.
constexpr std::array<Def, BallSkins::count> defs{{
    {"Cloud", {0.97f, 0.97f, 1.0f}, {0.2f, 0.45f, 0.95f}, 4, 0.0f, 0},
    {"Cherry", {0.93f, 0.18f, 0.25f}, {1.0f, 0.9f, 0.9f}, 0, 0.0f, 0},
    {"Lime Stripes", {0.55f, 0.9f, 0.25f}, {0.1f, 0.35f, 0.15f}, 1, 90.0f, 0},
    {"Polka", {1.0f, 0.8f, 0.2f}, {0.95f, 0.3f, 0.45f}, 2, 0.0f, 0},
    {"Checker", {0.15f, 0.15f, 0.2f}, {0.95f, 0.95f, 0.95f}, 3, 0.0f, 0},
    {"Ocean", {0.1f, 0.55f, 0.9f}, {0.6f, 0.95f, 1.0f}, 5, 90.0f, 0},
    {"Sunset", {1.0f, 0.55f, 0.15f}, {0.6f, 0.1f, 0.55f}, 6, 0.0f, 0},
    {"Candy", {1.0f, 0.6f, 0.85f}, {1.0f, 1.0f, 1.0f}, 7, 45.0f, 0},
    {"Mint Dots", {0.6f, 1.0f, 0.85f}, {0.1f, 0.55f, 0.5f}, 2, 0.0f, 0},
    {"Grape", {0.45f, 0.25f, 0.8f}, {0.8f, 0.7f, 1.0f}, 1, 0.0f, 0},
    {"Chrome", {0.82f, 0.84f, 0.9f}, {0.45f, 0.48f, 0.55f}, 6, 0.0f, 1},
    {"Gold", {1.0f, 0.8f, 0.3f}, {0.7f, 0.45f, 0.1f}, 4, 0.0f, 1},
    {"Copper Check", {0.85f, 0.5f, 0.3f}, {0.5f, 0.25f, 0.15f}, 3, 0.0f, 1},
    {"Neon", {0.2f, 1.0f, 0.9f}, {0.05f, 0.2f, 0.35f}, 5, 90.0f, 2},
    {"Lava", {1.0f, 0.35f, 0.1f}, {1.0f, 0.9f, 0.3f}, 7, 45.0f, 2},
}};

// Out-of-range indices land on the nearest end: -1 gives Cloud and 15 gives Lava.
const Def& D(int i) { return defs[static_cast<size_t>(std::clamp(i, 0, BallSkins::count - 1))]; }

// Taking off the floor keeps negative input in range too: -0.25 becomes 0.75, which the preview
// needs for the negative angles atan2 returns.
float Fract(float x) { return x - std::floor(x); }

}  // namespace

std::string BallSkins::Name(int i) { return D(i).name; }
bool BallSkins::IsMetallic(int i) { return D(i).kind == 1; }
bool BallSkins::IsGlowing(int i) { return D(i).kind == 2; }

// Each case turns u and v into a weight t between a and b. The repeats around u are whole numbers,
// so the patterns meet themselves where u = 1 joins u = 0.
glm::vec3 BallSkins::Pattern(int i, float u, float v) {
    const Def& d = D(i);
    float t = 0.0f;
    switch (d.pattern) {
        case 1: t = Fract(u * 8.0f) < 0.5f ? 0.0f : 1.0f; break;
        case 2: {
            // Ten by five cells, each measured from its own centre: u = 0.05, v = 0.1 is the
            // middle of a cell, length 0, and so inside the dot.
            const glm::vec2 cell(Fract(u * 10.0f) - 0.5f, Fract(v * 5.0f) - 0.5f);
            t = glm::length(cell) < 0.28f ? 1.0f : 0.0f;
            break;
        }
        // An odd sum of column and row takes b: u = 0.3, v = 0.3 gives 2 + 1 = 3. The even number
        // of columns keeps the colours alternating across the seam.
        case 3: t = (static_cast<int>(u * 8.0f) + static_cast<int>(v * 4.0f)) % 2 ? 1.0f : 0.0f; break;
        case 4: t = std::abs(v - 0.5f) < 0.12f ? 1.0f : 0.0f; break;
        // The abs term falls from 1 to 0 and climbs back within each sixth of u, shifting the
        // bands by up to a quarter of their period; it starts and ends at 1, so the teeth join.
        case 5: t = Fract(v * 6.0f + 0.25f * std::abs(Fract(u * 6.0f) * 2.0f - 1.0f)) < 0.5f ? 0.0f : 1.0f; break;
        case 6: t = v; break;
        case 7: t = Fract(u * 3.0f + v * 2.0f) < 0.5f ? 0.0f : 1.0f; break;
        default: t = 0.0f; break;
    }
    return glm::mix(d.a, d.b, t);
}

std::shared_ptr<engine::Mesh> BallSkins::SphereMesh() {
    // The weak pointer shares the mesh without keeping it alive: once the last owner lets go, the
    // next call builds it again.
    static std::weak_ptr<engine::Mesh> cache;
    if (auto m = cache.lock()) return m;
    constexpr int rings = 24, segments = 36;
    std::vector<glm::vec3> pos;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> tri;
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / rings, phi = v * glm::pi<float>();
        // The extra column repeats the first one's positions with u = 1 instead of 0. Without it
        // the last strip would squeeze the whole texture backwards into one segment. That makes 37
        // vertices a ring.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / segments, theta = u * glm::two_pi<float>();
            pos.push_back(0.5f * glm::vec3(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)));
            uv.push_back({u, v});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // b is the vertex below a in the next ring: r = 1, s = 2 gives a = 39 and b = 76.
            const uint32_t a = static_cast<uint32_t>(r * (segments + 1) + s), b = a + segments + 1;
            // Both triangles wind the same way. At each pole one of the two shrinks to nothing,
            // because the ring there is a single point.
            tri.insert(tri.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    auto mesh = engine::Mesh::Create("BallSkinSphere");
    std::vector<glm::vec3> normals;
    // The sphere is centred on the origin, so a position's direction is its normal. This has to
    // run before pos is moved into the mesh.
    for (const glm::vec3& p : pos) normals.push_back(glm::normalize(p));
    mesh->SetVertices(std::move(pos));
    mesh->SetUVs(std::move(uv));
    mesh->SetTriangles(std::move(tri));
    mesh->SetNormals(std::move(normals));
    mesh->RecalculateBounds();
    cache = mesh;
    return mesh;
}

BallSkin BallSkins::Make(int i) {
    // Clamped here as well as in D because i itself becomes the save id.
    i = std::clamp(i, 0, count - 1);
    const Def& d = D(i);
    BallSkin skin;
    skin.name = d.name;
    skin.saveID = i;
    skin.ballXRotation = d.xRotation;
    skin.mesh = SphereMesh();

    engine::Bitmap tex;
    tex.Resize(textureWidth, textureHeight);
    for (int y = 0; y < textureHeight; ++y)
        for (int x = 0; x < textureWidth; ++x) {
            // Samples at pixel centres, so x = 0 reads u = 0.5 / 128 and u and v stay strictly
            // between 0 and 1.
            const glm::vec3 c = Pattern(i, (static_cast<float>(x) + 0.5f) / textureWidth, (static_cast<float>(y) + 0.5f) / textureHeight);
            tex.SetPixel(x, y, glm::u8vec4(glm::clamp(c, 0.0f, 1.0f) * 255.0f, 255));
        }
    auto texture = engine::Texture::FromImage(std::move(tex));
    texture->name = std::string("Skin.") + d.name;
    texture->repeat = true;
    auto m = engine::Material::Create(std::string("Skin.") + d.name);
    m->texture = texture;
    m->glossiness = d.kind == 1 ? 0.95f : 0.8f;
    m->specular = d.kind == 1 ? 1.0f : 0.6f;
    m->lit = d.kind != 2;  // glowing skins show their colours at full strength
    skin.material = m;

    // The preview: a sphere lit from the upper left, the pattern wrapped as on the mesh.
    engine::Bitmap pic;
    pic.Resize(previewSize, previewSize);
    const glm::vec3 light = glm::normalize(glm::vec3(-0.5f, 0.7f, 0.8f));
    const float rot = glm::radians(d.xRotation);
    for (int y = 0; y < previewSize; ++y)
        for (int x = 0; x < previewSize; ++x) {
            // Maps pixel centres to -1 … 1, so the ball fills the picture; row 0 is the ball's
            // lower edge.
            const float px = (static_cast<float>(x) + 0.5f) / previewSize * 2 - 1, py = (static_cast<float>(y) + 0.5f) / previewSize * 2 - 1;
            const float rr = px * px + py * py;
            if (rr > 1.0f) continue;  // transparent outside the ball
            // z completes a unit vector towards the viewer; the test above keeps the root's
            // argument from going negative.
            const glm::vec3 n(px, py, std::sqrt(1.0f - rr));
            // Turn the pattern by the skin's x rotation so the preview matches the dressed ball.
            const glm::vec3 p(n.x, n.y * std::cos(rot) - n.z * std::sin(rot), n.y * std::sin(rot) + n.z * std::cos(rot));
            // Matches the mesh's v, 0 at the top pole. The added quarter puts the middle of the
            // pattern in front: with no rotation the centre has an angle of a quarter turn, so u =
            // 0.5. The clamp keeps rounding from pushing acos out of its domain.
            const float u = Fract(std::atan2(p.z, p.x) / glm::two_pi<float>() + 0.25f), v = std::acos(std::clamp(p.y, -1.0f, 1.0f)) / glm::pi<float>();
            glm::vec3 c = Pattern(i, u, v);
            // Shading uses n, not the turned p, so the light stays put while the pattern rotates.
            const float diffuse = std::max(0.0f, glm::dot(n, light));
            // Halfway between the light and the viewer; the highlight peaks where the normal
            // points along it.
            const glm::vec3 h = glm::normalize(light + glm::vec3(0, 0, 1));
            // The higher exponent gives metal a smaller highlight, and the larger factor a
            // brighter one.
            const float specular = std::pow(std::max(0.0f, glm::dot(n, h)), d.kind == 1 ? 60.0f : 30.0f) * (d.kind == 1 ? 0.9f : 0.5f);
            // 1 - n.z is 0 at the centre and grows towards the outline, which confines the added
            // light to the rim. Glowing skins skip the diffuse term, like their unlit material.
            if (d.kind == 2) c = c * 1.1f + glm::vec3(0.15f) * (1.0f - n.z);  // a glowing rim
            else if (d.kind == 1) c = c * (0.35f + 0.75f * diffuse) + glm::vec3(specular) + glm::vec3(0.12f) * (1.0f - n.z);
            else c = c * (0.45f + 0.6f * diffuse) + glm::vec3(specular);
            // The distance to the outline in pixels, capped at 1: a radius of 0.99 leaves 0.8 of a
            // pixel, so alpha is about 204.
            const float edge = std::clamp((1.0f - std::sqrt(rr)) * previewSize * 0.5f, 0.0f, 1.0f);  // soft outline
            // Highlights can push a channel above 1, so it is clamped before becoming a byte.
            pic.SetPixel(x, y, glm::u8vec4(glm::clamp(c, 0.0f, 1.0f) * 255.0f, static_cast<uint8_t>(edge * 255.0f)));
        }
    skin.preview = engine::Texture::FromImage(std::move(pic));
    skin.preview->name = std::string("SkinPreview.") + d.name;
    skin.previewId = skin.preview->id();
    return skin;
}

// BallsMenu::ApplyItem reads the mesh and material back through the field's two handles, so the
// child has to stay in place although it is inactive.
void BallSkins::AttachModel(engine::GameObject* cell, const BallSkin& skin, BallField& field) {
    engine::GameObject* model = engine::GameObject::Create("Model", cell->transform());
    auto* filter = model->AddComponent<engine::MeshFilter>();
    filter->sharedMesh = skin.mesh;
    auto* renderer = model->AddComponent<engine::MeshRenderer>();
    renderer->sharedMaterial = skin.material;
    renderer->SetEnabled(false);  // holds the skin; the player's ball draws it
    model->SetActive(false);
    field.meshFilter = filter;
    field.meshRenderer = renderer;
    field.ballXRotation = skin.ballXRotation;
    field.saveID = skin.saveID;
}

}  // namespace game
