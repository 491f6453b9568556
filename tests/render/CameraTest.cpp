// Camera maths without a GPU, and what read-back gives headless.
#include <gtest/gtest.h>

#include "RenderScene.h"
#include "engine/render/RenderTexture.h"

using namespace engine;

// Projects world points to pixels and back on a 540 by 1170 screen, then checks where the aspect
// ratio and the main camera come from. The fixture resets the frame loop on both sides of a test,
// so cameras don't carry over, and sets the screen size first because the expected pixels are
// derived from it. The headless test stands outside the fixture and picks its own size.
class CameraMaths : public ::testing::Test {
protected:
    void SetUp() override {
        FrameLoop::Reset();
        Screen::Set(540, 1170);
    }
    void TearDown() override { FrameLoop::Reset(); }
};

TEST_F(CameraMaths, ProjectsAlongItsForwardWithXToTheRight) {
    Camera* cam = rendertest::MakeCamera({0, 0, 0}, glm::vec4(0));
    glm::vec3 ahead = cam->WorldToScreenPoint({0, 0, 10});
    // Half of 540 and half of 1170: a point straight ahead lands in the middle. The z result is
    // the distance along the camera's forward in world units, not a 0 to 1 depth.
    EXPECT_NEAR(ahead.x, 270.0f, 1e-3f);
    EXPECT_NEAR(ahead.y, 585.0f, 1e-3f);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
    EXPECT_GT(cam->WorldToScreenPoint({1, 0, 10}).x, 270.0f);
    EXPECT_GT(cam->WorldToScreenPoint({0, 1, 10}).y, 585.0f);
    // A quarter turn about y looks along +x (z turns toward x).
    cam->transform()->SetEulerAngles({0, 90, 0});
    EXPECT_NEAR(cam->WorldToScreenPoint({10, 0, 0}).x, 270.0f, 1e-2f);
    EXPECT_NEAR(cam->WorldToScreenPoint({10, 0, 0}).z, 10.0f, 1e-4f);
}

TEST_F(CameraMaths, ScreenPointsRoundTripThroughTheWorld) {
    Camera* cam = rendertest::MakeCamera({3, 4, -5}, glm::vec4(0));
    cam->transform()->SetEulerAngles({20, 35, 0});
    cam->fieldOfView = 50.0f;
    // Two opposite screen corners at depths 1 and 30, then a point inside at 7.5. The depth has to
    // survive the round trip as well as the pixel.
    for (glm::vec3 screen : {glm::vec3(0, 0, 1), glm::vec3(540, 1170, 30), glm::vec3(100, 900, 7.5f)}) {
        const glm::vec3 world = cam->ScreenToWorldPoint(screen);
        const glm::vec3 back = cam->WorldToScreenPoint(world);
        EXPECT_NEAR(back.x, screen.x, 1e-2f);
        EXPECT_NEAR(back.y, screen.y, 1e-2f);
        EXPECT_NEAR(back.z, screen.z, 1e-3f);
        // The ray through the point passes through the world point.
        const Ray ray = cam->ScreenPointToRay(screen);
        // Drops the world point onto the ray. This gives the nearest point only for a direction of
        // length 1, which is checked below.
        const glm::vec3 onRay = ray.origin + ray.direction * glm::dot(world - ray.origin, ray.direction);
        EXPECT_NEAR(glm::length(onRay - world), 0.0f, 1e-3f);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    }
}

TEST_F(CameraMaths, AspectFollowsTheScreenOrTheTarget) {
    Camera* cam = rendertest::MakeCamera({0, 0, 0}, glm::vec4(0));
    EXPECT_FLOAT_EQ(cam->aspect(), 540.0f / 1170.0f);
    // A target takes over from the screen: 200 / 100 gives 2, where the screen gave about 0.46.
    cam->targetTexture = RenderTexture::Create(200, 100);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    EXPECT_EQ(Camera::main(), cam);
    cam->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(RenderHeadless, ReadBackGivesABlankPictureOfTheScreenSize) {
    // The renderer is shared by the whole process. Once another test has initialised it, read-back
    // can succeed and the false results expected here no longer apply.
    if (Renderer::Get().IsInitialised()) GTEST_SKIP() << "a renderer is live in this process";
    Screen::Set(300, 650);
    Renderer::Get().Render();  // nothing to draw with, and nothing breaks
    Bitmap screen;
    // False means no pixels were read, yet the bitmap still comes back sized and opaque black.
    EXPECT_FALSE(Renderer::Get().ReadScreen(screen));
    EXPECT_EQ(screen.width, 300);
    EXPECT_EQ(screen.height, 650);
    EXPECT_EQ(screen.GetPixel(150, 300), glm::u8vec4(0, 0, 0, 255));
    Bitmap target;
    // The temporary texture lives until the full expression ends, so the reference stays valid
    // during the call.
    EXPECT_FALSE(Renderer::Get().ReadPixels(*RenderTexture::Create(40, 30), target));
    EXPECT_EQ(target.width, 40);
    EXPECT_EQ(target.height, 30);
}
