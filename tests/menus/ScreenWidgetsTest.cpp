// The song screen's widgets: the top cover's rings and fades, the spinning covers, the main
// menu strip, the static mask under the stuck header, and the small animator.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "core/GameFixture.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/core/MyAnimator.h"
#include "game/menus/MusicSelection.h"
#include "game/ui/MainMenu.h"
#include "game/ui/RotatingCover.h"
#include "game/ui/StaticMask.h"
#include "game/ui/TopCover.h"

namespace {

using engine::GameObject;
using engine::RectTransform;

// Drives the song screen's widgets frame by frame and checks what they leave in transforms,
// colours and active flags. Each test builds its own objects, triggers a move or fade, lets a
// number of frames pass and then compares. Top covers report back through callbacks into the
// fixture: the last opacity set goes into coverAlpha, and fadeEnds counts the finished ways out.
// Several widgets keep their progress in a timer that reads -1 while nothing runs, so the tests
// check for -1 to see that a motion has ended.
class ScreenWidgetsTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::Screen::Set(1080, 1920);
    }
    // A top cover under a parent, its rings white images; the cover's opacity is recorded.
    game::TopCover* MakeTopCover(bool tutorial) {
        GameObject* parent = GameObject::CreateWith<RectTransform>("Parent");
        GameObject* go = GameObject::CreateWith<RectTransform>("TopCover", parent->transform());
        // A height other than 0 lets a test tell a ring placed at the cover from one left at the
        // origin.
        go->transform()->SetLocalPosition({0, 560, 0});
        auto* c = go->AddComponent<game::TopCover>();
        c->whiteShadowCoverPref = [](engine::Transform* p) -> engine::Graphic* {
            return GameObject::CreateWith<RectTransform>("Ring", p)->AddComponent<engine::Image>();
        };
        c->img = [this](float a) { coverAlpha = a; };
        // Captured by value, because the callback is called after this function has returned and
        // its parameter is gone.
        c->playTutorial = [tutorial] { return tutorial; };
        c->onSelfFadeEnded = [this] { ++fadeEnds; };
        return c;
    }
    // Adding 0.5 before the cast rounds to the nearest frame. Without it, a quotient of 95.999
    // would run 95 frames instead of 96.
    static void Seconds(float s) { Frames(static_cast<int>(s / dt + 0.5f)); }
    float coverAlpha = 1.0f;
    int fadeEnds = 0;
};

TEST_F(ScreenWidgetsTest, TopCoverRingsAppearHalfACycleApart) {
    struct Case {
        bool tutorial;
        size_t atStart, after1_6, after3_1;
    };
    // With the tutorial the rings start later: none on the first frame, one by 1.6 s and the
    // second by 3.1 s. Otherwise the first ring is there at once, and the count stops at two.
    for (Case k : {Case{false, 1, 2, 2}, Case{true, 0, 1, 2}}) {
        game::TopCover* c = MakeTopCover(k.tutorial);
        Frames(1);
        EXPECT_EQ(c->shadows.size(), k.atStart) << k.tutorial;
        Seconds(1.6f);
        EXPECT_EQ(c->shadows.size(), k.after1_6) << k.tutorial;
        Seconds(1.5f);
        // Must stop the test on a wrong count, since the lines below index both rings.
        ASSERT_EQ(c->shadows.size(), k.after3_1) << k.tutorial;
        // The rings keep half a cycle between them, stand where the cover stands and behind it.
        const float gap = std::fabs(c->currShadowTs[0] - c->currShadowTs[1]);
        EXPECT_NEAR(gap, 0.5f, 0.02f) << k.tutorial;
        EXPECT_FLOAT_EQ(c->shadows[0]->localPosition().y, 560.0f);
        EXPECT_LT(c->shadows[0]->GetSiblingIndex(), c->transform()->GetSiblingIndex());
        engine::Destroy(c->transform()->parent()->gameObject());
        Frames(1);
    }
}

TEST_F(ScreenWidgetsTest, RingsGrowAndFadeOverTheirCycle) {
    game::TopCover* c = MakeTopCover(false);
    Frames(1);
    c->currShadowTs[0] = 0.0f;
    Frames(1);
    // Read after the frame, so that the expected scale and opacity use the same t the ring was
    // drawn with. Over a cycle the scale goes from 0.5 to 1.3 while the opacity falls from 0.1 to
    // 0.
    const float t = c->currShadowTs[0];
    EXPECT_NEAR(c->shadows[0]->localScale().x, 0.5f + 0.8f * t, 1e-4);
    EXPECT_NEAR(c->shadowImages[0]->color.a, game::MusicSelection::SmoothStep(0.1f, 0.0f, t), 1e-5);
    c->currShadowTs[0] = 0.999f;
    Frames(1);
    EXPECT_LT(c->currShadowTs[0], 0.05f);  // wrapped to the start of a new cycle
}

TEST_F(ScreenWidgetsTest, FadeShadowsFadesRingsAndCoverAndEndsTheWayOut) {
    game::TopCover* c = MakeTopCover(false);
    // Long enough for the second ring to exist, so the fade is checked on both.
    Seconds(2.0f);
    c->FadeShadows();
    Frames(2);
    EXPECT_GT(coverAlpha, 0.5f);  // smooth step: barely moved after two frames
    EXPECT_LT(coverAlpha, 1.0f);
    Seconds(c->fadeTime + 0.05f);
    EXPECT_FLOAT_EQ(coverAlpha, 0.0f);
    for (auto& img : c->shadowImages) EXPECT_FLOAT_EQ(img->color.a, 0.0f);
    EXPECT_EQ(c->selfFadeT, -1.0f);
    EXPECT_EQ(fadeEnds, 1);
    // The rings stay out after the fade, and a fade-in brings them back.
    Seconds(1.0f);
    for (auto& img : c->shadowImages) EXPECT_FLOAT_EQ(img->color.a, 0.0f);
    c->FadeMyselfIn();
    Seconds(c->fadeTime + 0.05f);
    // The brightest ring is what counts: one near the end of its cycle is almost transparent even
    // when the rings are back.
    float most = 0.0f;
    for (auto& img : c->shadowImages) most = std::max(most, img->color.a);
    EXPECT_GT(most, 0.0f);
}

TEST_F(ScreenWidgetsTest, FadeInStartsTransparentAndDoesNotEndTheWayOut) {
    game::TopCover* c = MakeTopCover(false);
    Frames(1);
    c->FadeMyselfIn();
    // No frame has run yet, so the fade-in itself must set the cover transparent, or it would
    // flash at full opacity first.
    EXPECT_FLOAT_EQ(coverAlpha, 0.0f);
    Frames(1);
    EXPECT_GT(coverAlpha, 0.0f);
    EXPECT_LT(coverAlpha, 0.1f);
    Seconds(c->fadeTime + 0.05f);
    EXPECT_FLOAT_EQ(coverAlpha, 1.0f);
    // Only a fade-out hands over to the screen's way out: a fade-in ending must not hide it.
    EXPECT_EQ(fadeEnds, 0);
    c->FadeMyselfOut();
    // Called while the fade-out is still pending: it must cancel the fade as well as restore the
    // opacity, or the next frames would go on fading.
    c->ResetColorToOne();
    EXPECT_FLOAT_EQ(coverAlpha, 1.0f);
    EXPECT_EQ(c->selfFadeT, -1.0f);
}

TEST_F(ScreenWidgetsTest, RotatingCoverTurnsAThirdOfTheTempoClockwise) {
    auto* r = GameObject::CreateWith<RectTransform>("Cover")->AddComponent<game::RotatingCover>();
    r->StartMe(120);
    // 120 / 3 = 40 degrees a second, negative for clockwise. The 30 frames below make half a
    // second, hence -20 degrees.
    EXPECT_FLOAT_EQ(r->speed, -40.0f);
    Frames(30);
    const float angle = glm::degrees(glm::roll(r->transform()->localRotation()));
    EXPECT_NEAR(angle, -20.0f, 0.05f);
}

TEST_F(ScreenWidgetsTest, MainMenuSlidesAsideForShopsAndOptionsAndBack) {
    GameObject* strip = GameObject::CreateWith<RectTransform>("MainMenu");
    auto* m = strip->AddComponent<game::MainMenu>();
    GameObject* songs = GameObject::CreateWith<RectTransform>("Songs", strip->transform());
    GameObject* options = GameObject::Create("Options");
    options->SetActive(false);
    m->musicSelection = songs;
    m->options = options;
    Frames(1);
    struct Case {
        int pos;
        glm::vec2 dest;
    };
    for (Case k : {Case{3, {800, 0}}, Case{0, {0, 0}}, Case{1, {-800, 0}}, Case{0, {0, 0}}, Case{2, {-800, 0}}, Case{0, {0, 0}}}) {
        m->Move(k.pos);
        EXPECT_EQ(m->destPos, k.dest) << k.pos;
        // Checked before a frame runs: the screen being moved to is switched on when the slide
        // starts, so it is visible on the way in. The one left behind is checked only after the
        // slide.
        if (k.pos == 0) { EXPECT_TRUE(songs->activeSelf()); }
        if (k.pos == 2) { EXPECT_TRUE(options->activeSelf()); }
        Seconds(m->animTime + 0.05f);
        EXPECT_NEAR(strip->transform()->localPosition().x, k.dest.x, 1e-3) << k.pos;
        EXPECT_EQ(m->currT, -1.0f);
        // Away from home the song screen is off; back home the options are.
        EXPECT_EQ(songs->activeSelf(), k.pos == 0) << k.pos;
        if (k.pos == 0) { EXPECT_FALSE(options->activeSelf()); }
    }
    // A negative position keeps the destination.
    m->Move(3);
    m->Move(-1);
    EXPECT_EQ(m->destPos, glm::vec2(800, 0));
}

TEST_F(ScreenWidgetsTest, MainMenuLeavesTheSongScreenOffOnTheWorldScreen) {
    GameObject* strip = GameObject::CreateWith<RectTransform>("MainMenu");
    auto* m = strip->AddComponent<game::MainMenu>();
    GameObject* songs = GameObject::Create("Songs");
    songs->SetActive(false);
    m->musicSelection = songs;
    Frames(1);
    // Set just before the move home, which would otherwise switch the song screen on.
    m->inWorldScreen = [] { return true; };
    m->Move(0);
    EXPECT_FALSE(songs->activeSelf());
}

TEST_F(ScreenWidgetsTest, MyAnimatorEasesPositionAndColourThenRunsTheStepsAction) {
    GameObject* go = GameObject::CreateWith<RectTransform>("Animated");
    auto* img = go->AddComponent<engine::Image>();
    img->color = {1, 1, 1, 1};
    auto* a = go->AddComponent<Zandor::MyAnimator>();
    Frames(1);
    EXPECT_EQ(a->currT, -1.0f);
    bool got = false;
    // Red is 1 at both ends, so green, going from 1 to 0, is what shows the colour's progress. The
    // action writes to a local of this test through a reference.
    a->SetPositions({{.pos = {100, -50}, .color = {1, 0, 0, 0}, .action = [&](bool v) { got = v; }, .actionValue = true}});
    // Switched off first to show that Move wakes the object itself.
    go->SetActive(false);
    a->Move(0);
    EXPECT_TRUE(go->activeSelf());
    // At half time the easing stands near the middle: x near 50 of 100 and green near 0.5. The
    // tolerances leave room for the cut to whole frames.
    Frames(static_cast<int>(a->animTime / 2 / dt));
    EXPECT_NEAR(go->transform()->localPosition().x, 50.0f, 3.0f);
    EXPECT_NEAR(img->color.g, 0.5f, 0.06f);
    EXPECT_FALSE(got);
    // A whole animTime on top of the half runs past the end, so the values must stop exactly on
    // the target and not overshoot.
    Seconds(a->animTime);
    EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(img->color.a, 0.0f);
    EXPECT_TRUE(got);
    EXPECT_EQ(a->currT, -1.0f);
}

}  // namespace
