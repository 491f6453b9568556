/*
 * Checks the countdown of a rewarded ad offer and the triggers that drive its animators. The
 * fixture puts the countdown, its label and its animator on one object, and the tests call the
 * countdown's methods directly after setting the shared frame time. Results are read from the
 * label's text, the remaining time and the animator's pending triggers. The last test leaves the
 * countdown aside and checks how the menu passes trigger names to an overlay animator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "game/ads/AdCountdown.h"
#include "game/core/Menu.h"
#include "ui/UiFixture.h"

namespace {

// A controller with the overlay's and the countdown's triggers and nothing to play.
std::shared_ptr<const engine::AnimatorController> Triggers() {
    auto c = std::make_shared<engine::AnimatorController>();
    for (const char* n : {"In", "Out", "AllOut"}) c->parameters.push_back({n, true, false});
    c->states.push_back({});
    return c;
}

// The components are wired by hand, and one frame runs before the test body starts. Animator
// triggers stay readable through IsTriggerSet until reset, which is how the tests see what was
// sent.
class AdCountdownTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        auto* go = Box("Countdown", root(), {0, 0}, {300, 300})->gameObject();
        countdown = go->AddComponent<game::AdCountdown>();
        label = go->AddComponent<engine::Text>();
        anim = go->AddComponent<engine::Animator>();
        anim->controller = Triggers();
        countdown->text = label;
        countdown->anim = anim;
        Frames(1);
    }
    // One countdown step per frame of `dt` game seconds; the label after each step.
    std::vector<std::string> Shown(float start, float dt, int frames) {
        // The frame time is set before StartCountdown because starting already counts one frame: a
        // 0.2 s offer with 0.5 s frames is expected to read "0" before the first Update.
        engine::Time::deltaTime = dt;
        countdown->StartCountdown(start);
        std::vector<std::string> shown{label->text};
        for (int i = 0; i < frames; ++i) {
            countdown->Update();
            // Repeats are folded, so the result lists the distinct labels in order, not one per
            // frame. With 3.5 s and half-second frames, seven or more steps shrink to 4, 3, 2, 1,
            // 0.
            if (shown.back() != label->text) shown.push_back(label->text);
        }
        return shown;
    }
    game::AdCountdown* countdown = nullptr;
    engine::Text* label = nullptr;
    engine::Animator* anim = nullptr;
};

}  // namespace

TEST_F(AdCountdownTest, ShowsWholeSecondsLeftThenZero) {
    struct Case {
        const char* name;
        float start, dt;
        std::vector<std::string> shown;
    } cases[] = {
        {"3.5 s at 60 fps", 3.5f, 1.0f / 60.0f, {"4", "3", "2", "1", "0"}},
        {"3.5 s in half-second frames", 3.5f, 0.5f, {"4", "3", "2", "1", "0"}},
        {"3 s at 60 fps", 3.0f, 1.0f / 60.0f, {"3", "2", "1", "0"}},
        {"a frame longer than the offer", 0.2f, 0.5f, {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 600 frames at 1/60 s make 10 s, well past the longest offer, so a label that kept
        // changing after zero would show up as extra entries. A negative time marks the countdown
        // as stopped.
        EXPECT_EQ(Shown(c.start, c.dt, 600), c.shown);
        EXPECT_LT(countdown->time, 0.0f);
    }
}

TEST_F(AdCountdownTest, RunningOutSendsOutOnceAndStops) {
    engine::Time::deltaTime = 0.25f;
    // Starting uses up 0.25 of the 0.3 s, leaving 0.05 s, which still shows as "1". The next frame
    // passes zero and sends "Out".
    countdown->StartCountdown(0.3f);
    EXPECT_EQ(label->text, "1");
    EXPECT_FALSE(anim->IsTriggerSet("Out"));
    countdown->Update();
    EXPECT_EQ(label->text, "0");
    EXPECT_TRUE(anim->IsTriggerSet("Out"));
    // Clearing the trigger makes a second "Out" visible; without this the check below could not
    // tell a repeat from the first one.
    anim->ResetTrigger("Out");
    // Stopped: further frames change nothing.
    countdown->Update();
    EXPECT_FALSE(anim->IsTriggerSet("Out"));
    EXPECT_EQ(label->text, "0");
}

TEST_F(AdCountdownTest, RewardStopsTheCountdownWithAllOut) {
    engine::Time::deltaTime = 0.1f;
    countdown->StartCountdown(3.5f);
    countdown->OnCompleteVideoAds();
    EXPECT_LT(countdown->time, 0.0f);
    EXPECT_TRUE(anim->IsTriggerSet("AllOut"));
    const std::string before = label->text;
    // 60 frames of 0.1 s are 6 s, longer than the 3.5 s offer, so a countdown still running would
    // have reached zero and changed the label.
    for (int i = 0; i < 60; ++i) countdown->Update();
    EXPECT_EQ(label->text, before);
    EXPECT_FALSE(anim->IsTriggerSet("Out"));  // running out never happens after the reward
}

TEST_F(AdCountdownTest, OverlayTriggers) {
    auto* menu = canvas->AddComponent<game::Menu>();
    auto* overlay = Box("Overlay", root(), {0, 0}, {10, 10})->gameObject()->AddComponent<engine::Animator>();
    overlay->controller = Triggers();
    menu->postProcessorAnim = overlay;
    struct Case {
        const char* trigger;
        bool in, out, wrong;
    } cases[] = {
        {"In", true, false, false},
        {"Out", false, true, false},
        {"Pop", false, false, true},
        {"in", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        // The rows share one overlay, so a trigger left pending by the previous row has to be
        // cleared first.
        overlay->ResetTrigger("In");
        overlay->ResetTrigger("Out");
        engine::Log::BeginCapture();
        menu->AnimPost(c.trigger);
        const std::vector<std::string> lines = engine::Log::EndCapture();
        EXPECT_EQ(overlay->IsTriggerSet("In"), c.in);
        EXPECT_EQ(overlay->IsTriggerSet("Out"), c.out);
        EXPECT_EQ(lines == std::vector<std::string>{"Wrong Trigger"}, c.wrong);
    }
    // "Out" after "In" clears the pending "In", and the other way round.
    menu->AnimPost("In");
    menu->AnimPost("Out");
    EXPECT_FALSE(overlay->IsTriggerSet("In"));
    EXPECT_TRUE(overlay->IsTriggerSet("Out"));
    menu->AnimPost("In");
    EXPECT_FALSE(overlay->IsTriggerSet("Out"));
    EXPECT_TRUE(overlay->IsTriggerSet("In"));
}
