/*
 * Tests the animator and the particle system against small JSON controllers and a burst. Most
 * animator tests share a fixture whose Recorder logs the animation events it receives, so the
 * order of events and the state they saw can be compared as text. Some tests call Tick with exact
 * times, others run whole frames through the engine, which also covers time scale and switching
 * objects on and off.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/AnimationEvents.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/CoreFixture.h"

using namespace engine;

namespace {
// Notes the animator's state and time at every event it receives.
class Recorder : public ComponentT<Recorder> {
    BEATROLL_COMPONENT(Recorder)
    std::vector<std::string> log;
};

// Idle waits for a trigger, In plays a 0.4 s clip with an event at each end, and Out can follow
// only when that clip has run to its end. The pause bool leads to the looping Paused state from
// anywhere. One event names its function with the class in front and the other without; both must
// reach the same handler.
const char* panelJson = R"({
  "name": "panel",
  "parameters": [{"name": "In", "type": "trigger"}, {"name": "Out", "type": "trigger"}, {"name": "pause", "type": "bool"}],
  "clips": {
    "in": {"curves": [{"path": "", "property": "anchoredPosition.y", "interpolation": "linear", "keys": [[0, -1000], [0.4, 0]]},
                      {"path": "Child", "property": "active", "keys": [[0, 0], [0.2, 1]]}],
           "events": [{"time": 0, "function": "Mark", "string": "start"}, {"time": 0.4, "function": "Recorder.Mark", "string": "end"}]},
    "out": {"length": 0.3, "events": [{"time": 0.3, "function": "Mark", "string": "gone"}]},
    "spin": {"loop": true, "length": 1, "events": [{"time": 0.5, "function": "Mark", "string": "lap"}]}
  },
  "states": [{"name": "Idle"}, {"name": "In", "clip": "in"}, {"name": "Out", "clip": "out"}, {"name": "Paused", "clip": "spin"}],
  "transitions": [
    {"from": "Idle", "to": "In", "conditions": [{"parameter": "In"}]},
    {"from": "In", "to": "Out", "conditions": [{"parameter": "Out"}], "hasExitTime": true, "exitTime": 1},
    {"from": "any", "to": "Paused", "conditions": [{"parameter": "pause", "value": true}], "canTransitionToSelf": false},
    {"from": "Paused", "to": "Idle", "conditions": [{"parameter": "pause", "value": false}]}
  ]
})";
}  // namespace

// Builds a panel with a child, a Recorder and an animator on the panel controller. The child's
// name matters: the "in" clip finds it by the path "Child".
class AnimatorTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The handler asks the animator for its state while the event is being delivered, so an
        // entry like "start@In:0.00" shows what a receiver sees at that moment, not what holds
        // after the tick.
        AnimationEvents::Register<Recorder>("Mark", [](Recorder& r, const AnimEvent& e) {
            auto* a = r.gameObject()->GetComponent<Animator>();
            r.log.push_back(fmt::format("{}@{}:{:.2f}", e.stringParameter, a->currentStateName(), a->stateTime()));
        });
        std::string error;
        controller = AnimatorController::FromJson(nlohmann::json::parse(panelJson), "panel.json", error);
        ASSERT_TRUE(controller) << error;
        go = GameObject::CreateWith<RectTransform>("Panel");
        child = GameObject::CreateWith<RectTransform>("Child", go->transform());
        rec = go->AddComponent<Recorder>();
        animator = go->AddComponent<Animator>();
        animator->controller = controller;
    }
    std::shared_ptr<const AnimatorController> controller;
    GameObject* go = nullptr;
    GameObject* child = nullptr;
    Recorder* rec = nullptr;
    Animator* animator = nullptr;
};

// Entering a state and playing it happen in the same tick. The start event still sees time 0.00,
// while the curves already stand at 0.1 s.
TEST_F(AnimatorTest, TriggerEntersStateThenFiresItsEventsInOrder) {
    animator->Tick(0.1f);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    animator->SetTrigger("In");
    EXPECT_TRUE(animator->IsTriggerSet("In"));
    animator->Tick(0.1f);
    EXPECT_EQ(animator->currentStateName(), "In");
    EXPECT_FALSE(animator->IsTriggerSet("In"));  // consumed
    ASSERT_EQ(rec->log.size(), 1u);
    EXPECT_EQ(rec->log[0], "start@In:0.00");
    auto* rt = static_cast<RectTransform*>(go->transform());
    // A quarter of the 0.4 s clip has played: -1000 + 1000 * 0.1 / 0.4 = -750.
    EXPECT_NEAR(rt->anchoredPosition().y, -750.0f, 1e-2);
    // The child's active curve is 0 until its key at 0.2 s; the next tick reaches 0.25 s and
    // switches it on.
    EXPECT_FALSE(child->activeSelf());
    animator->Tick(0.15f);
    EXPECT_TRUE(child->activeSelf());
    animator->Tick(0.2f);
    ASSERT_EQ(rec->log.size(), 2u);
    // The event sits at 0.4 s but reports 0.45, since the state's time has already moved to the
    // end of the tick.
    EXPECT_EQ(rec->log[1], "end@In:0.45");
    // Past the last key the curve holds its final value.
    EXPECT_NEAR(rt->anchoredPosition().y, 0.0f, 1e-3);
}

// A trigger stays set through ticks and state changes until a transition takes it. Here "Out" is
// set in Idle and used only once In has finished.
TEST_F(AnimatorTest, TriggersWaitUntilATransitionUsesThemAndCanBeReset) {
    animator->SetTrigger("Out");  // no transition from Idle uses it
    animator->Tick(0.1f);
    animator->SetTrigger("In");
    animator->Tick(0.1f);
    EXPECT_EQ(animator->currentStateName(), "In");
    animator->Tick(0.2f);  // exit time not reached
    EXPECT_EQ(animator->currentStateName(), "In");
    animator->Tick(0.2f);
    // In is now at 0.5 s, past its 0.4 s clip. A tick of zero lets transitions be checked without
    // moving time further.
    animator->Tick(0.0f);
    EXPECT_EQ(animator->currentStateName(), "Out");
    EXPECT_FALSE(animator->IsTriggerSet("Out"));

    // Back in Idle, a trigger that is set and reset before the next tick must leave no trace.
    animator->Play("Idle");
    animator->SetTrigger("In");
    animator->ResetTrigger("In");
    animator->Tick(0.1f);
    EXPECT_EQ(animator->currentStateName(), "Idle");
}

// A bool is not used up by its transition, so the rule from "any" stays true while Paused plays.
// Only canTransitionToSelf being false keeps it from restarting the state on every tick.
TEST_F(AnimatorTest, BoolsDriveAnyStateTransitionsAndLoopsFireEveryLap) {
    animator->SetBool("pause", true);
    animator->Tick(0.0f);
    EXPECT_EQ(animator->currentStateName(), "Paused");
    // One long tick has to fire the event once for each lap it crosses, not once in all.
    animator->Tick(2.6f);  // laps at 0.5, 1.5, 2.5; no re-entry while the bool holds
    EXPECT_EQ(animator->currentStateName(), "Paused");
    // Finding "lap" from position 0 only means the entry starts with it.
    EXPECT_EQ(std::count_if(rec->log.begin(), rec->log.end(), [](const std::string& s) { return s.rfind("lap", 0) == 0; }), 3);
    animator->SetBool("pause", false);
    animator->Tick(0.1f);
    EXPECT_EQ(animator->currentStateName(), "Idle");
}

// Two animators share one controller and get the same trigger, but only the first runs on unscaled
// time. With the time scale at 0 it must play past the 0.4 s clip while the other's state time
// stays at exactly 0.
TEST_F(AnimatorTest, UnscaledAnimatorsMoveWhileTheGameIsFrozen) {
    auto* frozen = GameObject::CreateWith<RectTransform>("Frozen")->AddComponent<Animator>();
    frozen->controller = controller;
    animator->updateMode = AnimatorUpdateMode::UnscaledTime;
    Frames(1);
    Time::timeScale = 0.0f;
    animator->SetTrigger("In");
    frozen->SetTrigger("In");
    Frames(30);
    EXPECT_GT(animator->stateTime(), 0.4f);
    EXPECT_EQ(frozen->stateTime(), 0.0f);
}

namespace {
// A notice that pops in and switches itself off at the end of its clip, and a panel whose
// default state has no clip and whose "Out" shrinks it to nothing before it is switched off.
const char* noticeJson = R"({
  "parameters": [{"name": "In"}],
  "clips": {"In": {"curves": [{"property": "scale", "keys": [[0, 0.6], [0.3, 1.0], [1.4, 1.0], [1.6, 0.8]]},
                              {"property": "active", "keys": [[0, 1], [1.6, 0]]}]}},
  "states": [{"name": "In", "clip": "In"}],
  "defaultState": "In",
  "transitions": [{"from": "any", "to": "In", "conditions": [{"parameter": "In"}]}]
})";
// Parameters without a type act as triggers, and curves without a path move the animator's own
// object. Out has no way back on its own, while In returns to Shown when its clip ends. "lit"
// defaults to true, so a reset can be told from a plain false.
const char* shownJson = R"({
  "parameters": [{"name": "In"}, {"name": "Out"}, {"name": "Hide"}, {"name": "lit", "type": "bool", "default": true}],
  "clips": {"in": {"curves": [{"property": "scale", "keys": [[0, 0], [0.3, 1]]}]},
            "out": {"curves": [{"property": "scale", "keys": [[0, 1], [0.2, 0]]},
                               {"path": "Glow", "property": "alpha", "keys": [[0, 1], [0.2, 0]]}],
                    "events": [{"time": 0.2, "function": "Mark", "string": "off"}]}},
  "states": [{"name": "Shown"}, {"name": "In", "clip": "in"}, {"name": "Out", "clip": "out"}],
  "defaultState": "Shown",
  "transitions": [{"from": "any", "to": "In", "conditions": [{"parameter": "In"}]},
                  {"from": "any", "to": "Out", "conditions": [{"parameter": "Out"}]},
                  {"from": "In", "to": "Shown", "hasExitTime": true, "exitTime": 1}]
})";
}  // namespace

// An animator whose object is switched on again starts over: from its default state, with the
// values its clips animate as they were before any clip played, its parameters at their
// defaults and no trigger pending. A one-shot notice shown twice plays twice.
TEST_F(AnimatorTest, ReactivatedObjectStartsFromItsDefaultState) {
    // Both controllers are loaded before either is used, and the same object plays the notice
    // first and the panel after it.
    std::string error;
    auto notice = AnimatorController::FromJson(nlohmann::json::parse(noticeJson), "notice.json", error);
    auto shown = AnimatorController::FromJson(nlohmann::json::parse(shownJson), "shown.json", error);
    ASSERT_TRUE(notice && shown) << error;

    // The notice: every activation plays the clip from its start, and the clip switches it off.
    animator->controller = notice;
    // Three rounds, because the first activation alone would not show that a finished clip starts
    // again. Each round looks at the start (scale near 0.6), the hold at 1.0 between 0.3 s and 1.4
    // s, and the end at 1.6 s, where the clip switches its own object off.
    for (int showing = 0; showing < 3; ++showing) {
        go->SetActive(true);
        Frames(1);
        EXPECT_EQ(animator->currentStateName(), "In") << showing;
        EXPECT_LT(animator->stateTime(), 0.05f) << showing;
        EXPECT_TRUE(go->activeSelf()) << showing;
        EXPECT_LT(go->transform()->localScale().x, 0.7f) << showing;
        Frames(60);
        EXPECT_TRUE(go->activeSelf()) << showing;
        EXPECT_NEAR(go->transform()->localScale().x, 1.0f, 1e-3) << showing;
        Frames(60);
        EXPECT_FALSE(go->activeSelf()) << showing;
    }

    // The panel: played out to nothing (its glow child faded too) and switched off by the game;
    // switched on again it stands as it did before, with no clip playing.
    auto* glow = GameObject::CreateWith<RectTransform>("Glow", go->transform());
    auto* glowImage = glow->AddComponent<Image>();
    // The "out" clip starts the glow at alpha 1, so 0.75 tells the value from before any clip
    // apart from the clip's first key.
    glowImage->color.a = 0.75f;
    // The notice shrinks towards 0.8 at its end, so the scale is set back to 1 before the panel
    // takes over.
    go->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
    animator->controller = shown;
    go->SetActive(true);
    Frames(1);
    EXPECT_EQ(animator->currentStateName(), "Shown");
    animator->SetTrigger("Out");
    // Moved off its default, so that the later check for true proves the reset.
    animator->SetBool("lit", false);
    Frames(30);
    EXPECT_EQ(animator->currentStateName(), "Out");
    EXPECT_NEAR(go->transform()->localScale().x, 0.0f, 1e-3);
    EXPECT_NEAR(glowImage->color.a, 0.0f, 1e-3);
    // A trigger set before it goes off is not kept for its next showing.
    animator->SetTrigger("Out");
    // Off and on again with no frame between: the checks that follow hold only if the reset is
    // done by the switching itself.
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_NEAR(go->transform()->localScale().x, 1.0f, 1e-3);  // already on the frame it is switched on
    EXPECT_NEAR(glowImage->color.a, 0.75f, 1e-3);
    EXPECT_FALSE(animator->IsTriggerSet("Out"));
    EXPECT_TRUE(animator->GetBool("lit"));
    // A kept "Out" trigger would shrink the panel to nothing during these frames.
    Frames(30);
    EXPECT_EQ(animator->currentStateName(), "Shown");
    EXPECT_NEAR(go->transform()->localScale().x, 1.0f, 1e-3);
    // A trigger set right after switching on acts.
    go->SetActive(false);
    go->SetActive(true);
    animator->SetTrigger("In");
    // One frame only: the "in" clip lasts 0.3 s and then goes back to Shown, so a longer wait
    // could miss it.
    Frames(1);
    EXPECT_EQ(animator->currentStateName(), "In");
}

// Each broken controller must be refused with a message that starts with the file's name and says
// what is wrong. The second half covers mistakes that show up only at run time, which are logged
// while the animator carries on.
TEST_F(AnimatorTest, BadDataNamesTheFieldAndEventsWithoutReceiverAreLogged) {
    struct Bad {
        const char* json;
        const char* message;
    };
    const Bad cases[] = {
        {R"({"states": []})", "needs at least one state"},
        {R"({"states": [{"name": "A", "clip": "nope"}]})", "unknown clip \"nope\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})", "needs a condition or an exit time"},
        {R"({"clips": {"c": {"curves": [{"property": "wobble", "keys": [[0, 1]]}]}}, "states": [{"name": "A"}]})", "unknown property \"wobble\""},
        {R"({"parameters": [{"name": "p", "type": "float"}], "states": [{"name": "A"}]})", "\"type\" must be trigger or bool"},
    };
    for (const Bad& b : cases) {
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson(nlohmann::json::parse(b.json), "x.json", error));
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
        // Position 0 means the message begins with the name passed to FromJson.
        EXPECT_EQ(error.rfind("x.json", 0), 0u) << error;
    }
    Log::BeginCapture();
    // Recorder is the only receiver of "Mark" on this object. With it disabled, the start event
    // fired on entering In finds nobody.
    go->GetComponent<Recorder>()->SetEnabled(false);
    animator->SetTrigger("In");
    animator->SetTrigger("Nope");
    animator->Tick(0.1f);
    auto lines = Log::EndCapture();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("\"Mark\" has no receiver") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("no parameter \"Nope\"") != std::string::npos; }));
}

TEST_F(CoreTest, ParticleBurstFliesFallsAndFades) {
    // A fixed seed gives the same burst on every run.
    Random::Seed(7);
    auto* go = GameObject::CreateWith<RectTransform>("Fireworks");
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->burst.count = 50;
    ps->burst.lifetimeMin = 1.0f;
    ps->burst.lifetimeMax = 2.0f;
    ps->Play();
    EXPECT_EQ(ps->particleCount(), 50);
    UiDrawList list;
    ps->Populate(list, -1);
    EXPECT_EQ(list.quads.size(), 50u);
    ps->Step(0.5f);
    ps->Step(0.5f);
    list.Clear();
    ps->Populate(list, -1);
    float lowest = 1e9f;
    for (const UiQuad& q : list.quads) lowest = std::min(lowest, q.min.y);
    EXPECT_LT(lowest, 0.0f);  // gravity pulls some below the start
    // The steps now add up to 2.1 s, past the longest lifetime of 2 s, so no particle may be left.
    ps->Step(1.1f);
    EXPECT_EQ(ps->particleCount(), 0);
    // A burst larger than the limit is cut to maxParticles.
    ps->burst.count = 5000;
    ps->Play();
    EXPECT_EQ(ps->particleCount(), ParticleSystem::maxParticles);
}
