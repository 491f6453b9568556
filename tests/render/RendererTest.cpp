// The renderer on a real GL context (hidden window; under xvfb-run in CI): fog, lighting,
// instancing, culling, render targets, UI shapes and the blur/dim effect, checked by pixels.
// Pictures are written to render_*.png in the test's working folder (its build folder) for a look.
#include <gtest/gtest.h>

#include "RenderScene.h"
#include "engine/core/Lifecycle.h"
#include "engine/render/PostProcessLayer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

using namespace engine;
using rendertest::GlContext;

namespace {

glm::vec3 Rgb(glm::u8vec4 p) { return glm::vec3(p) / 255.0f; }

::testing::AssertionResult Near(glm::u8vec4 pixel, glm::vec3 expected, float tolerance = 0.03f) {
    const glm::vec3 got = Rgb(pixel);
    if (glm::all(glm::lessThanEqual(glm::abs(got - expected), glm::vec3(tolerance))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << got.r << ", " << got.g << ", " << got.b << ") expected ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

std::shared_ptr<Material> Unlit(glm::vec3 c) {
    auto m = Material::Create("unlit");
    m->lit = false;
    m->color = glm::vec4(c, 1.0f);
    return m;
}

}  // namespace

class RendererGl : public ::testing::Test {
protected:
    static constexpr int kW = 120;
    static constexpr int kH = 200;
    void SetUp() override {
        if (!GlContext::Get().ok) GTEST_SKIP() << "no GL context: " << SDL_GetError();
        FrameLoop::Reset();
        RenderSettings::Reset();
        Screen::Set(kW, kH);
        if (!Renderer::Get().IsInitialised()) {
            ASSERT_TRUE(Renderer::Get().Init({.msaaSamples = 4, .presentToWindow = false}));
        }
        Renderer::Get().SetQuality(RenderQuality::Of(QualityLevel::High));
        Renderer::Get().ui().Clear();
    }
    void TearDown() override {
        Renderer::Get().SetQuality(RenderQuality::Of(QualityLevel::High));
        FrameLoop::Reset();
    }
    static Bitmap Draw(const char* png = nullptr) {
        Renderer::Get().Render();
        Bitmap image;
        EXPECT_TRUE(Renderer::Get().ReadScreen(image));
        if (png) image.WritePng(std::string("render_") + png + ".png");
        return image;
    }
};

TEST_F(RendererGl, LinearFogFadesIntoTheSkyColour) {
    const glm::vec3 sky(0.55f, 0.75f, 0.95f);
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(sky, 1.0f));
    RenderSettings::fog = true;
    RenderSettings::fogColor = glm::vec4(sky, 1.0f);
    RenderSettings::fogStartDistance = 10.0f;
    RenderSettings::fogEndDistance = 20.0f;
    const glm::vec3 red(0.9f, 0.1f, 0.1f);
    GameObject* cube = rendertest::Place(rendertest::Cube(), Unlit(red), {0, 0, 5});
    cube->transform()->SetLocalScale(glm::vec3(2.0f));  // front face at z = 4
    Bitmap near = Draw("fog_near");
    EXPECT_TRUE(Near(near.GetPixel(kW / 2, kH / 2), red));
    EXPECT_TRUE(Near(near.GetPixel(2, 2), sky));  // background is the sky colour
    cube->transform()->SetPosition({0, 0, 16});   // front face at 15: half way into the fog
    Bitmap half = Draw("fog_half");
    EXPECT_TRUE(Near(half.GetPixel(kW / 2, kH / 2), glm::mix(red, sky, 0.5f)));
    cube->transform()->SetPosition({0, 0, 30});  // past the fog's end: sky only
    Bitmap far = Draw("fog_far");
    EXPECT_TRUE(Near(far.GetPixel(kW / 2, kH / 2), sky));
}

TEST_F(RendererGl, SunLightsTheFacingSideAndAmbientTheOther) {
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    RenderSettings::sunDirection = {-1, 0, 0};  // light travels to −x: the +x side is lit
    RenderSettings::sunColor = glm::vec3(0.6f);
    RenderSettings::ambientLight = glm::vec3(0.3f);
    auto lit = Material::Create("ball");
    lit->color = glm::vec4(1.0f);
    rendertest::Place(rendertest::Sphere(1.0f), lit, {0, 0, 4});
    Bitmap image = Draw("sphere");
    const Camera* cam = Camera::main();
    const glm::vec3 right = cam->WorldToScreenPoint({0.8f, 0, 4 - 0.6f});  // normal·sun = 0.8
    const glm::vec3 left = cam->WorldToScreenPoint({-0.8f, 0, 4 - 0.6f});
    const glm::vec3 front = cam->WorldToScreenPoint({0, 0, 3});
    const auto px = [&](glm::vec3 p) { return image.GetPixel(static_cast<int>(p.x), static_cast<int>(p.y)); };
    // Picture x grows with world x: the lit side shows on the right.
    EXPECT_TRUE(Near(px(right), glm::vec3(0.3f + 0.6f * 0.8f), 0.04f));
    EXPECT_TRUE(Near(px(left), glm::vec3(0.3f), 0.04f));
    EXPECT_TRUE(Near(px(front), glm::vec3(0.3f), 0.06f));  // facing the camera, edge-on to the sun
    // Shading rises steadily from left to right across the middle row.
    float last = -1.0f;
    for (float x = -0.9f; x <= 0.9f; x += 0.3f) {
        const float z = 4.0f - std::sqrt(1.0f - x * x);
        const float v = Rgb(px(cam->WorldToScreenPoint({x, 0, z}))).r;
        EXPECT_GE(v + 0.01f, last) << "at x " << x;
        last = v;
    }
}

// A sloped face stretched along y: its normal turns with the inverse transpose (towards the
// camera, away from the sun overhead), not with the stretch (towards the sun).
TEST_F(RendererGl, NormalsFollowANonUniformScale) {
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    RenderSettings::sunDirection = {0, -1, 0};  // light from straight above
    RenderSettings::sunColor = glm::vec3(0.6f);
    RenderSettings::ambientLight = glm::vec3(0.3f);
    auto slope = Mesh::Create("slope");
    slope->SetVertices({{-1, -1, -1}, {1, -1, -1}, {1, 1, 1}, {-1, 1, 1}});
    slope->SetTriangles({0, 2, 1, 0, 3, 2});
    slope->SetNormals(std::vector<glm::vec3>(4, glm::normalize(glm::vec3(0, 1, -1))));
    auto lit = Material::Create("lit");
    GameObject* go = rendertest::Place(slope, lit, {0, 0, 5});
    go->transform()->SetLocalScale({1, 4, 1});
    for (float turn : {0.0f, 90.0f}) {  // copies turned about the camera's axis light alike
        go->transform()->SetEulerAngles({0, 0, turn});
        Bitmap image = Draw(turn == 0.0f ? "stretched_slope" : nullptr);
        // The stretched face's normal is (0, 1, −4)/√17 before the turn: 0.2425 of it upwards.
        const float up = turn == 0.0f ? 1.0f / std::sqrt(17.0f) : 0.0f;
        EXPECT_TRUE(Near(image.GetPixel(kW / 2, kH / 2), glm::vec3(0.3f + 0.6f * up), 0.03f)) << "turned " << turn;
    }
}

TEST_F(RendererGl, CopiesOfOneMeshShareOneInstancedDraw) {
    rendertest::MakeCamera({0, 20, -5}, glm::vec4(0.6f, 0.8f, 1.0f, 1.0f))->transform()->SetEulerAngles({60, 0, 0});
    auto plant = rendertest::Cube(0.15f);
    auto green = Material::Create("plant");
    green->color = {0.2f, 0.7f, 0.25f, 1.0f};
    for (int i = 0; i < 2000; ++i) {
        const float x = static_cast<float>(i % 50) * 0.5f - 12.5f;
        const float z = static_cast<float>(i / 50) * 0.5f;
        GameObject* go = rendertest::Place(plant, green, {x, 0, z});
        go->transform()->SetEulerAngles({0, static_cast<float>(i * 37 % 360), 0});
    }
    Bitmap image = Draw("plants");
    const RenderStats& s = Renderer::Get().stats();
    EXPECT_EQ(s.drawCalls, 1);
    EXPECT_EQ(s.instances + s.culled, 2000);
    EXPECT_GT(s.instances, 1000);
    // The plants are on the picture: green where the grid's middle projects.
    const glm::vec3 mid = Camera::main()->WorldToScreenPoint({0.0f, 0.15f, 10.0f});
    const glm::vec3 c = Rgb(image.GetPixel(static_cast<int>(mid.x), static_cast<int>(mid.y)));
    EXPECT_GT(c.g, c.r);
    EXPECT_LT(c.b, 0.5f);
    // Without instancing every copy is its own draw.
    green->enableInstancing = false;
    Draw();
    EXPECT_EQ(Renderer::Get().stats().drawCalls, Renderer::Get().stats().instances);
}

TEST_F(RendererGl, MeshesOutsideTheViewAreCulled) {
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    auto m = Unlit({1, 1, 1});
    rendertest::Place(rendertest::Cube(), m, {0, 0, -5});   // behind
    rendertest::Place(rendertest::Cube(), m, {0, 0, 2000});  // past the far plane
    rendertest::Place(rendertest::Cube(), m, {0, 0, 5});
    Draw();
    EXPECT_EQ(Renderer::Get().stats().instances, 1);
    EXPECT_EQ(Renderer::Get().stats().culled, 2);
}

TEST_F(RendererGl, EditedMeshesUploadAgain) {
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    auto mesh = rendertest::Cube();
    auto m = Unlit({1, 1, 1});
    m->useVertexColor = true;
    GameObject* go = rendertest::Place(mesh, m, {0, 0, 3});
    mesh->SetColors(std::vector<glm::vec4>(static_cast<size_t>(mesh->vertexCount()), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(Draw().GetPixel(kW / 2, kH / 2), {0, 0, 1}));
    mesh->SetColors(std::vector<glm::vec4>(static_cast<size_t>(mesh->vertexCount()), {1, 1, 0, 1}));
    EXPECT_TRUE(Near(Draw().GetPixel(kW / 2, kH / 2), {1, 1, 0}));
    go->SetActive(false);
    EXPECT_TRUE(Near(Draw().GetPixel(kW / 2, kH / 2), {0, 0, 0}));
}

TEST_F(RendererGl, TerrainColoursFollowHeightBands) {
    Camera* cam = rendertest::MakeCamera({0, 5, -30}, glm::vec4(0, 0, 0, 1));
    cam->fieldOfView = 40.0f;
    auto terrain = Material::Create("terrain");
    terrain->lit = false;
    terrain->heightBanded = true;
    terrain->bands = {.colors = {{0.1f, 0.3f, 0.9f}, {0.2f, 0.8f, 0.2f}, {0.95f, 0.95f, 0.95f}},
                      .startHeights = {0.0f, 0.3f, 0.7f},
                      .blends = {0.0f, 0.0f, 0.0f},
                      .minHeight = 0.0f,
                      .maxHeight = 10.0f};
    // A wall from height 0 to 10 facing the camera.
    auto wall = Mesh::Create("wall");
    wall->SetVertices({{-10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {-10, 10, 0}});
    wall->SetTriangles({0, 3, 2, 0, 2, 1});
    rendertest::Place(wall, terrain, {0, 0, 0});
    Bitmap image = Draw("bands");
    const auto at = [&](float y) {
        const glm::vec3 p = cam->WorldToScreenPoint({0, y, 0});
        return image.GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
    };
    EXPECT_TRUE(Near(at(1.5f), {0.1f, 0.3f, 0.9f}));
    EXPECT_TRUE(Near(at(5.0f), {0.2f, 0.8f, 0.2f}));
    EXPECT_TRUE(Near(at(8.5f), {0.95f, 0.95f, 0.95f}));
}

// The screenshot flow: a camera draws into a render texture, read back after the render.
class ReadBackAfterRender : public ComponentT<ReadBackAfterRender> {
    BEATROLL_COMPONENT(ReadBackAfterRender)
    std::shared_ptr<RenderTexture> target;
    Bitmap picture;
    bool read = false;
    void OnPostRender() override {
        if (target && !read) read = Renderer::Get().ReadPixels(*target, picture);
    }
};

TEST_F(RendererGl, RenderTextureIsReadBackInOnPostRender) {
    Camera* cam = rendertest::MakeCamera({0, 0, 0}, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    cam->targetTexture = RenderTexture::Create(kW, kH);
    rendertest::Place(rendertest::Cube(), Unlit({1, 0.5f, 0}), {0, 0, 3});
    auto* reader = cam->gameObject()->AddComponent<ReadBackAfterRender>();
    reader->target = cam->targetTexture;
    FrameLoop::Add(&Renderer::Get());
    FrameLoop::Frame(1.0f / 60.0f);
    FrameLoop::Remove(&Renderer::Get());
    ASSERT_TRUE(reader->read);
    reader->picture.WritePng("render_target.png");
    EXPECT_EQ(reader->picture.width, kW);
    EXPECT_TRUE(Near(reader->picture.GetPixel(2, 2), {0.2f, 0.4f, 0.6f}));
    EXPECT_TRUE(Near(reader->picture.GetPixel(kW / 2, kH / 2), {1, 0.5f, 0}));
    // The screen did not get that camera.
    Bitmap screen;
    Renderer::Get().ReadScreen(screen);
    EXPECT_TRUE(Near(screen.GetPixel(kW / 2, kH / 2), {0, 0, 0}));
}

TEST_F(RendererGl, UiShapesDrawOverTheWorldInOrder) {
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    UiDrawList& ui = Renderer::Get().ui();
    // A white rounded panel, a red circle on it, a half-filled ring, a clipped green bar.
    ui.quads.push_back({.min = {10, 10}, .max = {110, 110}, .color = {1, 1, 1, 1}, .params = {20, 0, 0, 0}});
    ui.quads.push_back({.min = {40, 40}, .max = {80, 80}, .color = {1, 0, 0, 1}, .shape = UiShape::Circle});
    ui.quads.push_back({.min = {10, 130}, .max = {60, 180}, .color = {0, 0, 1, 1}, .params = {8, 0, 0, 0},
                        .fill = 0.5f, .shape = UiShape::Ring});
    ui.clips.push_back({70, 120, 90, 190});
    ui.quads.push_back({.min = {65, 140}, .max = {115, 160}, .color = {0, 1, 0, 1}, .clip = 0});
    ui.quads.push_back({.min = {90, 170}, .max = {115, 195}, .color = {1, 0.8f, 0, 1}, .params = {0, 0, 0, 0},
                        .shape = UiShape::Icon});
    Bitmap image = Draw("ui");
    EXPECT_TRUE(Near(image.GetPixel(20, 60), {1, 1, 1}));
    EXPECT_TRUE(Near(image.GetPixel(60, 60), {1, 0, 0}));
    EXPECT_TRUE(Near(image.GetPixel(11, 11), {0, 0, 0}));      // outside the rounded corner
    EXPECT_TRUE(Near(image.GetPixel(56, 155), {0, 0, 1}));     // ring, right half (filled clockwise from the top)
    EXPECT_TRUE(Near(image.GetPixel(14, 155), {0, 0, 0}));     // ring, left half: not filled
    EXPECT_TRUE(Near(image.GetPixel(35, 155), {0, 0, 0}));     // the ring's hole
    EXPECT_TRUE(Near(image.GetPixel(80, 150), {0, 1, 0}));     // inside the clip
    EXPECT_TRUE(Near(image.GetPixel(68, 150), {0, 0, 0}));     // clipped away
    EXPECT_TRUE(Near(image.GetPixel(100, 150), {0, 0, 0}));
    EXPECT_TRUE(Near(image.GetPixel(102, 182), {1, 0.8f, 0}));  // the coin icon's middle
    EXPECT_EQ(Renderer::Get().stats().uiQuads, 5);
}

TEST_F(RendererGl, UiGlyphsAndTexturesSampleTheirSources) {
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    // A 32 × 32 distance field of a disc: 0.5 on its edge at radius 10.
    std::vector<uint8_t> atlas(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float d = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f) - 10.0f;
            atlas[static_cast<size_t>(y * 32 + x)] = static_cast<uint8_t>(std::clamp(128.0f - d * 16.0f, 0.0f, 255.0f));
        }
    Bitmap checker;
    checker.Resize(2, 1);
    checker.SetPixel(0, 0, {255, 0, 255, 255});
    checker.SetPixel(1, 0, {0, 255, 255, 255});
    auto texture = Texture::FromImage(checker);
    texture->smooth = false;
    UiDrawList& ui = Renderer::Get().ui();
    ui.atlasPixels = &atlas;
    ui.atlasWidth = ui.atlasHeight = 32;
    ui.atlasVersion = 1;
    ui.quads.push_back({.min = {0, 0}, .max = {64, 64}, .color = {1, 1, 1, 1}, .shape = UiShape::Glyph});
    ui.quads.push_back({.min = {0, 100}, .max = {100, 150}, .shape = UiShape::Texture, .texture = texture->id()});
    Bitmap image = Draw("glyph");
    EXPECT_TRUE(Near(image.GetPixel(32, 32), {1, 1, 1}));
    EXPECT_TRUE(Near(image.GetPixel(3, 3), {0, 0, 0}));
    EXPECT_TRUE(Near(image.GetPixel(25, 125), {1, 0, 1}));
    EXPECT_TRUE(Near(image.GetPixel(75, 125), {0, 1, 1}));
}

// A blurred glyph (an icon's drop shadow) draws from its own cell only: the atlas's next
// glyph, right beside it, must not show round it.
TEST_F(RendererGl, BlurredGlyphDrawsNothingOfItsNeighbours) {
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    // The left 16 × 32 texels hold a disc's distance field (radius 5); the right half is the
    // inside of a neighbouring glyph.
    std::vector<uint8_t> atlas(32 * 32, 255);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) {
            const float d = std::hypot(static_cast<float>(x) - 7.5f, static_cast<float>(y) - 15.5f) - 5.0f;
            atlas[static_cast<size_t>(y * 32 + x)] = static_cast<uint8_t>(std::clamp(128.0f - d * 16.0f, 0.0f, 255.0f));
        }
    UiDrawList& ui = Renderer::Get().ui();
    ui.atlasPixels = &atlas;
    ui.atlasWidth = ui.atlasHeight = 32;
    ui.atlasVersion = 2;
    ui.quads.push_back({.min = {30, 60}, .max = {62, 124}, .uvMin = {0, 0}, .uvMax = {0.5f, 1}, .color = {1, 1, 1, 1},
                        .softness = 24.0f, .shape = UiShape::Glyph});
    Bitmap image = Draw("glyph_blur");
    EXPECT_TRUE(Near(image.GetPixel(46, 92), {1, 1, 1}));  // the disc
    for (const glm::ivec2 p : {glm::ivec2{70, 92}, glm::ivec2{80, 70}, glm::ivec2{75, 110}, glm::ivec2{20, 92}, glm::ivec2{46, 130}})
        EXPECT_TRUE(Near(image.GetPixel(p.x, p.y), {0, 0, 0})) << "at " << p.x << ", " << p.y;
}

TEST_F(RendererGl, BlurAndDimSoftenTheWorldBehindPanels) {
    Camera* cam = rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    // White on the right half of the picture, black on the left.
    GameObject* wall = rendertest::Place(rendertest::Cube(), Unlit({1, 1, 1}), {50, 0, 10});
    wall->transform()->SetLocalScale(glm::vec3(100, 100, 1));
    Bitmap sharp = Draw("blur_off");
    const int edge = kW / 2;
    EXPECT_LT(Rgb(sharp.GetPixel(edge - 3, kH / 2)).r, 0.05f);
    EXPECT_GT(Rgb(sharp.GetPixel(edge + 3, kH / 2)).r, 0.95f);

    Renderer::Get().ui().dimAndBlurWorld = true;
    Renderer::Get().ui().dimAmount = 0.5f;
    Bitmap soft = Draw("blur_on");
    const float left = Rgb(soft.GetPixel(edge - 3, kH / 2)).r, right = Rgb(soft.GetPixel(edge + 3, kH / 2)).r;
    EXPECT_GT(left, 0.05f);   // white has bled across the edge
    EXPECT_LT(right, 0.49f);  // and dimmed
    EXPECT_TRUE(Near(soft.GetPixel(kW - 5, kH / 2), {0.5f, 0.5f, 0.5f}, 0.03f));
    Renderer::Get().ui().Clear();

    // The same effect from a PostProcessLayer on the camera, while enabled.
    auto* layer = cam->gameObject()->AddComponent<PostProcessLayer>();
    layer->dim = 0.25f;
    EXPECT_TRUE(Near(Draw().GetPixel(kW - 5, kH / 2), {0.75f, 0.75f, 0.75f}, 0.03f));
    layer->SetEnabled(false);
    EXPECT_TRUE(Near(Draw().GetPixel(kW - 5, kH / 2), {1, 1, 1}));
}

namespace {
// A white cube turned about the view axis in the middle of the picture: slanted edges.
GameObject* SlantedCube() {
    GameObject* cube = rendertest::Place(rendertest::Cube(), Unlit({1, 1, 1}), {0, 0, 5});
    cube->transform()->SetEulerAngles({0, 0, 30});
    return cube;
}
}  // namespace

TEST_F(RendererGl, ScaledWorldLeavesTheUiAtFullResolution) {
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    SlantedCube();
    UiDrawList& ui = Renderer::Get().ui();
    ui.quads.push_back({.min = {8, 8}, .max = {30, 60}, .color = {1, 0, 0, 1}, .params = {6, 0, 0, 0}});
    ui.quads.push_back({.min = {85, 135}, .max = {112, 190}, .color = {0, 0, 1, 1}, .params = {12, 0, 0, 0},
                        .shape = UiShape::Circle});
    const Bitmap full = Draw("quality_full");
    for (float scale : {0.5f, 0.75f}) {
        Renderer::Get().SetQuality({.msaaSamples = 4, .renderScale = scale, .detailReach = 1.0f});
        const Bitmap scaled = Draw(scale < 0.6f ? "quality_half" : nullptr);
        ASSERT_EQ(scaled.width, kW);
        ASSERT_EQ(scaled.height, kH);
        // The panels' pixels, soft edges and corners included, are the full-size ones.
        int uiDiffer = 0, worldDiffer = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool inUi = (x >= 4 && x < 34 && y >= 4 && y < 64) || (x >= 81 && x < 116 && y >= 131 && y < 194);
                if (full.GetPixel(x, y) != scaled.GetPixel(x, y)) (inUi ? uiDiffer : worldDiffer) += 1;
            }
        EXPECT_EQ(uiDiffer, 0) << "scale " << scale;
        EXPECT_GT(worldDiffer, 0) << "scale " << scale;  // the cube's edges were drawn smaller
        EXPECT_TRUE(Near(scaled.GetPixel(kW / 2, kH / 2), {1, 1, 1}));
        EXPECT_TRUE(Near(scaled.GetPixel(kW - 3, 3), {0, 0, 0}));
    }
}

TEST_F(RendererGl, MultisamplingOffLeavesHardEdges) {
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    SlantedCube();
    const auto inBetween = [](const Bitmap& b) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (const int r = b.GetPixel(x, y).r; r > 8 && r < 247) ++n;
        return n;
    };
    struct Case {
        int samples;
        bool smooth;
    };
    for (const Case c : {Case{1, false}, Case{2, true}, Case{4, true}}) {
        Renderer::Get().SetQuality({.msaaSamples = c.samples, .renderScale = 1.0f, .detailReach = 1.0f});
        EXPECT_EQ(Renderer::Get().Quality().msaaSamples, c.samples);
        const int n = inBetween(Draw());
        if (c.smooth) EXPECT_GT(n, 20) << c.samples << " samples";
        else EXPECT_EQ(n, 0) << c.samples << " samples";
    }
}

// One material over two meshes, one with normals and one without (shaded flat from its
// slope), in both drawing orders: each draw takes the program made for its own mesh.
TEST_F(RendererGl, MeshesWithAndWithoutNormalsShareAMaterial) {
    RenderSettings::sunDirection = {0, 0, 1};  // light travels away from the camera: faces towards it are lit
    RenderSettings::sunColor = glm::vec3(0.6f);
    RenderSettings::ambientLight = glm::vec3(0.3f);
    auto lit = Material::Create("lit");
    lit->color = glm::vec4(1.0f);
    auto flat = rendertest::Cube();
    flat->SetNormals({});
    auto turned = rendertest::Cube();  // every normal away from the camera
    turned->SetNormals(std::vector<glm::vec3>(static_cast<size_t>(turned->vertexCount()), glm::vec3(0, 0, 1)));
    for (bool flatFirst : {true, false}) {
        FrameLoop::Reset();
        rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
        // Near to far is the drawing order: the flat cube at z 3 or 4, the other at 4 or 3.
        GameObject* a = rendertest::Place(flat, lit, {-0.8f, 0, flatFirst ? 3.0f : 4.0f});
        GameObject* b = rendertest::Place(turned, lit, {0.8f, 0, flatFirst ? 4.0f : 3.0f});
        Bitmap image = Draw(flatFirst ? "normals_flat_first" : "normals_flat_last");
        const Camera* cam = Camera::main();
        const auto px = [&](GameObject* go) {
            const glm::vec3 p = cam->WorldToScreenPoint(go->transform()->position() - glm::vec3(0, 0, 0.5f));
            return image.GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
        };
        // The flat front face's slope faces the camera and the sun: ambient and full sun.
        EXPECT_TRUE(Near(px(a), glm::vec3(0.9f), 0.04f)) << (flatFirst ? "flat first" : "flat last");
        // The given normals face away from the sun: ambient only.
        EXPECT_TRUE(Near(px(b), glm::vec3(0.3f), 0.04f)) << (flatFirst ? "flat first" : "flat last");
    }
}

// A mesh with a distant look draws it past a fraction of the fog's end, the full mesh nearer.
TEST_F(RendererGl, DistantLookDrawsFarAway) {
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    RenderSettings::fog = true;
    RenderSettings::fogColor = {0, 0, 0, 1};
    RenderSettings::fogStartDistance = 400.0f;
    RenderSettings::fogEndDistance = 500.0f;
    auto tree = rendertest::Sphere(1.0f);
    tree->distant = rendertest::Cube(1.0f);
    const int full = static_cast<int>(tree->triangles().size() / 3), coarse = 12;
    GameObject* go = rendertest::Place(tree, Unlit({0, 1, 0}), {0, 0, 20});
    struct Case {
        float z;
        int triangles;
    };
    for (const Case c : {Case{20.0f, full}, Case{150.0f, full}, Case{200.0f, coarse}, Case{450.0f, coarse}}) {
        go->transform()->SetPosition({0, 0, c.z});
        Draw();
        EXPECT_EQ(Renderer::Get().stats().triangles, c.triangles) << "at " << c.z;
    }
    // Without fog the far plane sets the reach.
    RenderSettings::fog = false;
    go->transform()->SetPosition({0, 0, 200});
    Draw();
    EXPECT_EQ(Renderer::Get().stats().triangles, full);
}

TEST_F(RendererGl, DetailMeshesEndAtTheQualitysReach) {
    rendertest::MakeCamera({0, 0, 0}, glm::vec4(0, 0, 0, 1));
    RenderSettings::fog = true;
    RenderSettings::fogColor = {0, 0, 0, 1};
    RenderSettings::fogStartDistance = 400.0f;
    RenderSettings::fogEndDistance = 500.0f;
    auto plant = Unlit({0, 1, 0});
    plant->detail = true;
    auto rock = Unlit({1, 1, 1});
    for (float z : {50.0f, 200.0f, 400.0f}) {
        rendertest::Place(rendertest::Cube(), plant, {-1, 0, z});
        rendertest::Place(rendertest::Cube(), rock, {1, 0, z});
    }
    struct Case {
        float reach;  // of the fog's end: 500
        int drawn;
        int culled;
    };
    for (const Case c : {Case{1.0f, 6, 0}, Case{0.7f, 5, 1}, Case{0.3f, 4, 2}, Case{0.05f, 4, 2}}) {
        Renderer::Get().SetQuality({.msaaSamples = 4, .renderScale = 1.0f, .detailReach = c.reach});
        Draw();
        EXPECT_EQ(Renderer::Get().stats().instances, c.drawn) << "reach " << c.reach;
        EXPECT_EQ(Renderer::Get().stats().culled, c.culled) << "reach " << c.reach;
    }
}

TEST_F(RendererGl, WithoutACameraTheWorldsLastPictureIsGone) {
    Camera* cam = rendertest::MakeCamera({0, 0, 0}, glm::vec4(1, 1, 1, 1));
    Renderer::Get().ui().quads.push_back({.min = {10, 10}, .max = {40, 40}, .color = {1, 0, 0, 1}});
    for (float scale : {1.0f, 0.5f}) {
        Renderer::Get().SetQuality({.msaaSamples = 4, .renderScale = scale, .detailReach = 1.0f});
        cam->SetEnabled(true);
        EXPECT_TRUE(Near(Draw().GetPixel(kW - 5, kH - 5), {1, 1, 1}));
        cam->SetEnabled(false);
        const Bitmap alone = Draw();
        EXPECT_TRUE(Near(alone.GetPixel(kW - 5, kH - 5), {0, 0, 0})) << "scale " << scale;
        EXPECT_TRUE(Near(alone.GetPixel(25, 25), {1, 0, 0}));  // the UI still draws
    }
}

TEST(RenderQuality, SoftwareRenderersStartLow) {
    struct Case {
        const char* name;
        bool software;
    };
    for (const Case c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
                         Case{"Mesa DRI Intel(R) HD Graphics (SWRAST)", true}, Case{"Software Rasterizer", true},
                         Case{"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
                         Case{"NVIDIA GeForce GTX 1060/PCIe/SSE2", false}, Case{"", false}}) {
        EXPECT_EQ(RenderQuality::IsSoftwareRenderer(c.name), c.software) << c.name;
        EXPECT_EQ(RenderQuality::StartLevel(c.name), c.software ? QualityLevel::Low : QualityLevel::High) << c.name;
    }
}

TEST(RenderQuality, LevelsGrowAndHighIsTheFullPicture) {
    const RenderQuality low = RenderQuality::Of(QualityLevel::Low), mid = RenderQuality::Of(QualityLevel::Medium),
                        high = RenderQuality::Of(QualityLevel::High);
    EXPECT_EQ(high, (RenderQuality{.msaaSamples = 4, .renderScale = 1.0f, .detailReach = 1.0f}));
    EXPECT_LT(low.msaaSamples, mid.msaaSamples);
    EXPECT_LT(low.renderScale, mid.renderScale);
    EXPECT_LT(mid.detailReach, high.detailReach);
    for (const RenderQuality& q : {low, mid, high}) EXPECT_EQ(q.Clamped(), q);
}

TEST(RenderQuality, ClampsIntoItsRanges) {
    struct Case {
        RenderQuality in;
        RenderQuality out;
    };
    const float nan = std::nanf("");
    for (const Case& c : {Case{{0, 0.1f, 0.0f}, {1, 0.5f, 0.25f}}, Case{{3, 0.8f, 0.5f}, {2, 0.8f, 0.5f}},
                          Case{{16, 2.0f, 7.0f}, {4, 1.0f, 1.0f}}, Case{{-5, nan, nan}, {1, 1.0f, 1.0f}}}) {
        const RenderQuality got = c.in.Clamped();
        EXPECT_EQ(got, c.out) << c.in.msaaSamples << " " << c.in.renderScale << " " << c.in.detailReach;
    }
}
