/*
 * Feeds touches and frames to the UI system and checks who receives them and what is drawn. A
 * touch goes through a hit test to the topmost graphic and on to its handlers, whose calls a
 * recording component logs. Masks and canvas groups are checked both in that hit test and in the
 * draw list. One test drives a button by a script through the input layer instead of feeding
 * events directly. The scroll tests alternate touch moves with frames, since inertia and the
 * elastic return advance frame by frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Automation.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiAutomation.h"
#include "ui/UiFixture.h"

using namespace engine;

namespace {
// Records the pointer events it receives, as a press-scaling button would see them.
class Probe : public ComponentT<Probe>, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler,
              public IPointerEnterHandler, public IPointerExitHandler {
    // Each callback adds one character, so the log shows both which events came and in what order.
    BEATROLL_COMPONENT(Probe)
    std::string log;
    void OnPointerDown(PointerEventData&) override { log += "D"; }
    // A small u marks a release that can no longer become a click, as after a drag has begun.
    void OnPointerUp(PointerEventData& e) override { log += e.eligibleForClick ? "U" : "u"; }
    void OnPointerClick(PointerEventData&) override { log += "C"; }
    void OnPointerEnter(PointerEventData&) override { log += "+"; }
    void OnPointerExit(PointerEventData&) override { log += "-"; }
};

// A scroll view on an item that hands every drag to the outer view and does not move itself.
class ForwardingScroll : public ScrollRect {
public:
    // Copies as this type, so a clone keeps the forwarding and the same parentScroller.
    std::unique_ptr<Component> Clone() const override { return std::make_unique<ForwardingScroll>(*this); }
    Handle<ScrollRect> parentScroller;
    // Both views prepare for the drag here, while the three handlers below skip the base class,
    // which keeps this view's own content still.
    void OnInitializePotentialDrag(PointerEventData& e) override {
        if (ScrollRect* p = parentScroller.Get()) p->OnInitializePotentialDrag(e);
        ScrollRect::OnInitializePotentialDrag(e);
    }
    // With no parentScroller set, the drag is dropped and neither view moves.
    void OnBeginDrag(PointerEventData& e) override { if (ScrollRect* p = parentScroller.Get()) p->OnBeginDrag(e); }
    void OnDrag(PointerEventData& e) override { if (ScrollRect* p = parentScroller.Get()) p->OnDrag(e); }
    void OnEndDrag(PointerEventData& e) override { if (ScrollRect* p = parentScroller.Get()) p->OnEndDrag(e); }
};

struct Step {
    TouchPhase phase;
    glm::vec2 at;
};
// log is the whole expected Probe log, so a missing or an extra event fails the case.
struct ClickCase {
    const char* name;
    std::vector<Step> steps;
    const char* log;
};
// in is the centre of the 300 × 200 box, which spans 390..690 × 860..1060; out lies clear of it.
constexpr glm::vec2 in{540, 960}, out{100, 100};
}  // namespace

TEST_F(UiTest, ClickRuleThroughTheEventSystem) {
    // Leaving does not cancel a press: a release outside still logs a capital U, but no click
    // follows because the pointer is no longer over the button. Coming back before the release
    // restores the click. A press begun outside gives just enter and exit, with no release for a
    // button that was not pressed. The minus after a click comes from the lifted touch leaving the
    // button.
    const ClickCase cases[] = {
        {"down and up inside", {{TouchPhase::Began, in}, {TouchPhase::Ended, in}}, "+DUC-"},
        {"leave before release", {{TouchPhase::Began, in}, {TouchPhase::Moved, out}, {TouchPhase::Ended, out}}, "+D-U"},
        {"leave and re-enter", {{TouchPhase::Began, in}, {TouchPhase::Moved, out}, {TouchPhase::Moved, in}, {TouchPhase::Ended, in}}, "+D-+UC-"},
        {"press began outside", {{TouchPhase::Began, out}, {TouchPhase::Moved, in}, {TouchPhase::Ended, in}}, "+-"},
    };
    for (const ClickCase& c : cases) {
        RectTransform* box = Box("button", root(), {0, 0}, {300, 200});
        auto* probe = box->gameObject()->AddComponent<Probe>();
        for (const Step& s : c.steps) EventSystem::Feed(0, s.phase, s.at);
        EXPECT_EQ(probe->log, c.log) << c.name;
        // Removed at once, because no frame runs between the cases to carry out a deferred
        // destroy.
        DestroyImmediate(box->gameObject());
    }
}

TEST_F(UiTest, TopmostTargetTakesThePressAndCoversWhatIsBelow) {
    RectTransform* button = Box("button", root(), {0, 0}, {300, 200});
    auto* probe = button->gameObject()->AddComponent<Probe>();
    button->gameObject()->AddComponent<Button>();
    EXPECT_TRUE(UiAutomation::FindClickTarget(button->gameObject()).error.empty());
    // Made after the button under the same parent, so it is drawn over it and takes the press; the
    // button does not even get an enter event.
    RectTransform* cover = Box("cover", root(), {0, 0}, {1080, 400});
    EventSystem::Feed(0, TouchPhase::Began, in);
    EventSystem::Feed(0, TouchPhase::Ended, in);
    EXPECT_EQ(probe->log, "");
    EXPECT_EQ(UiAutomation::FindClickTarget(button->gameObject()).error, "button is covered by cover");
    cover->gameObject()->GetComponent<Image>()->raycastTarget = false;
    EXPECT_TRUE(UiAutomation::FindClickTarget(button->gameObject()).error.empty());
    button->gameObject()->GetComponent<Button>()->interactable = false;
    EXPECT_EQ(UiAutomation::FindClickTarget(button->gameObject()).error, "button cannot be clicked");
    // The button is still not interactable here, so the expected message also shows that
    // inactivity is reported first.
    button->gameObject()->SetActive(false);
    EXPECT_EQ(UiAutomation::FindClickTarget(button->gameObject()).error, "button is inactive");
}

TEST_F(UiTest, MaskHidesClippedChildrenFromTheHitTest) {
    RectTransform* view = Box("view", root(), {0, 0}, {200, 200});
    view->gameObject()->AddComponent<Mask>();
    RectTransform* inside = Box("inside", view, {0, 0}, {100, 100});
    RectTransform* outside = Box("outside", view, {0, 300}, {100, 100});
    EXPECT_EQ(UiSystem::RaycastTop({540, 960}), inside->gameObject());
    // The box called outside spans 1210..1310 in height and does lie under this point, but the
    // mask ends at 1060 and cuts it off.
    EXPECT_EQ(UiSystem::RaycastTop({540, 1260}), nullptr);
    (void)outside;
    const UiDrawList& list = UiSystem::BuildDrawList();
    // The mask adds a single clip, and quads refer to it by its index in clips.
    ASSERT_EQ(list.clips.size(), 1u);
    EXPECT_EQ(list.quads.back().clip, 0);
}

// A screen fading out takes all of itself along: every graphic below a group, nested groups
// multiplied, and nothing outside it.
TEST_F(UiTest, CanvasGroupFadesEverythingBelowIt) {
    RectTransform* screen = Box("screen", root(), {0, 0}, {1080, 1920});
    RectTransform* row = Box("row", screen, {0, 0}, {400, 100});
    RectTransform* outside = Box("outside", root(), {0, 0}, {100, 100});
    auto* group = screen->gameObject()->AddComponent<CanvasGroup>();
    auto* inner = row->gameObject()->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    inner->alpha = 0.5f;
    row->gameObject()->GetComponent<Image>()->color.a = 0.8f;
    const UiDrawList& list = UiSystem::BuildDrawList();
    // Stops the test on a wrong count, since the lines below index the quads in drawing order:
    // screen, row, outside.
    ASSERT_EQ(list.quads.size(), 3u);
    EXPECT_FLOAT_EQ(list.quads[0].color.a, 0.5f);    // the screen's own image
    EXPECT_FLOAT_EQ(list.quads[1].color.a, 0.2f);    // 0.8 under both groups
    EXPECT_FLOAT_EQ(list.quads[2].color.a, 1.0f);    // outside any group
    EXPECT_FLOAT_EQ(row->gameObject()->GetComponent<Image>()->color.a, 0.8f);  // the graphic keeps its own
    // Without the outer group just the inner factor is left: 0.8 × 0.5 = 0.4.
    group->SetEnabled(false);
    EXPECT_FLOAT_EQ(UiSystem::BuildDrawList().quads[1].color.a, 0.4f);
    (void)outside;
}

// A faded group that does not block raycasts lets a press through its whole subtree, nested
// parts too, to what lies beneath; blocking again, it takes the press back.
TEST_F(UiTest, GroupThatDoesNotBlockRaycastsLetsPressesThrough) {
    RectTransform* beneath = Box("beneath", root(), {0, 0}, {600, 600});
    RectTransform* block = Box("block", root(), {0, 0}, {400, 400});
    RectTransform* button = Box("button", block, {0, 0}, {200, 200});
    auto* group = block->gameObject()->AddComponent<CanvasGroup>();
    EXPECT_EQ(UiSystem::RaycastTop({540, 960}), button->gameObject());
    group->blocksRaycasts = false;
    EXPECT_EQ(UiSystem::RaycastTop({540, 960}), beneath->gameObject());
    // blocksRaycasts stays false; a disabled group simply has no say, so the button is hit again.
    group->SetEnabled(false);
    EXPECT_EQ(UiSystem::RaycastTop({540, 960}), button->gameObject());
}

TEST_F(UiTest, ClickCommandPressesAndReleasesThroughInput) {
    Input::Install();
    UiSystem::Install();
    RectTransform* box = Box("PlayButton", root(), {200, -300}, {200, 120});
    auto* button = box->gameObject()->AddComponent<Button>();
    std::string error;
    // The second command names an object that does not exist, so the run has to click once and
    // then end in failure.
    ASSERT_TRUE(Automation::LoadText("click PlayButton\nclick Missing\n", "t.script", error)) << error;
    Automation::Begin();
    // The limit of six frames ends the test even if the script never finishes.
    for (int i = 0; i < 6 && Automation::Active(); ++i) {
        Automation::BeginFrame();
        Frames(1);
        Automation::EndFrame();
    }
    EXPECT_EQ(button->clicks, 1);
    // A run that set no exit code reads as -1 and fails the check instead of passing unnoticed.
    EXPECT_EQ(Automation::ExitCode().value_or(-1), 1);
    EXPECT_NE(Automation::Failure().find("no object or reference \"Missing\""), std::string::npos) << Automation::Failure();
    // The automation state is static and would otherwise carry over into later tests.
    Automation::Reset();
}

class ScrollTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        view = Box("view", root(), {0, 0}, {400, 400});  // 340..740 × 760..1160
        view->gameObject()->AddComponent<Mask>();
        // The content hangs from the top edge and is 1200 tall in a view of 400, so its y runs
        // from 0 at the top to 1200 - 400 = 800 at the bottom end.
        content = Rect("content", view, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1200});
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->content = content;
    }
    // A frame follows each move so that the scroll view can measure a velocity. With release false
    // the finger stays down, and the caller can read the position before the content springs back.
    void Drag(glm::vec2 from, glm::vec2 to, int steps, bool release = true) {
        EventSystem::Feed(0, TouchPhase::Began, from);
        for (int i = 1; i <= steps; ++i) {
            EventSystem::Feed(0, TouchPhase::Moved, from + (to - from) * (static_cast<float>(i) / steps));
            Frames(1);
        }
        if (release) EventSystem::Feed(0, TouchPhase::Ended, to);
    }
    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};

TEST_F(ScrollTest, DragMovesContentThenInertiaAndElasticEnds) {
    // Ten steps over 200 pixels make 20 each; the first is used up in starting the drag, which
    // leaves 180 for the content.
    Drag({540, 900}, {540, 1100}, 10);
    // The drag starts once past the threshold, at the first 20-pixel step.
    EXPECT_NEAR(content->anchoredPosition().y, 180.0f, 1.0f);
    EXPECT_GT(scroll->velocity.y, 0.0f);
    float released = content->anchoredPosition().y;
    Frames(30);
    EXPECT_GT(content->anchoredPosition().y, released);  // inertia
    // Long enough for the inertia to die out, so the velocity is expected to be exactly zero.
    Frames(600);
    EXPECT_EQ(scroll->velocity.y, 0.0f);
    EXPECT_LE(content->anchoredPosition().y, 800.0f + 1e-3f);  // never rests past the bottom end

    // A normalized position of 1 is the top, where y is 0; pulling down from there goes past the
    // end at once.
    scroll->SetVerticalNormalizedPosition(1.0f);
    EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 1e-3);
    Drag({540, 1100}, {540, 800}, 10, false);
    float pulled = content->anchoredPosition().y;
    EXPECT_LT(pulled, 0.0f);
    EXPECT_GT(pulled, -280.0f);  // rubber band: less than the finger moved
    EventSystem::Feed(0, TouchPhase::Ended, {540, 800});
    Frames(120);
    EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 1.0f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-3);
}

TEST_F(ScrollTest, NestedViewForwardsDragsToItsParent) {
    // The item hangs 10 below the view's top at 1160 and is 150 tall, so it spans 1000..1150 and
    // the press at 1100 lands on it.
    RectTransform* item = Rect("item", content, {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 150});
    item->gameObject()->AddComponent<Image>();
    auto* probe = item->gameObject()->AddComponent<Probe>();
    // At 600 tall in an item of 150 this content has room to scroll, so its staying at 0 shows
    // that the drag went to the outer view.
    RectTransform* itemContent = Rect("itemContent", item, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 600});
    auto* nested = item->gameObject()->AddComponent<ForwardingScroll>();
    nested->content = itemContent;
    nested->parentScroller = scroll;
    int changes = 0;
    scroll->onValueChanged.AddListener([&](glm::vec2) { ++changes; });
    Drag({540, 1100}, {540, 1000}, 5, false);
    Drag({540, 1000}, {540, 1150}, 5);
    EXPECT_GT(content->anchoredPosition().y, 40.0f);
    EXPECT_NEAR(itemContent->anchoredPosition().y, 0.0f, 1e-3);
    EXPECT_GT(changes, 0);
    // The press on the item was released when the drag began: no click.
    EXPECT_EQ(probe->log.find('C'), std::string::npos) << probe->log;
    // The small u shows that the item did get its release, but one no longer eligible for a click.
    EXPECT_NE(probe->log.find('u'), std::string::npos) << probe->log;
}
