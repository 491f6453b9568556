/*
 * Turns the UI system's list of canvases into a string of names and compares it with the expected
 * drawing order. The tests add canvases beside the fixture's own, named base, then reorder,
 * disable, nest, copy or destroy them. The list sorts by sortingOrder and, on a tie, by creation.
 * Some checks run straight after a change and others after a frame, so both the immediate answer
 * and the state after the frame's cleanup are covered.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/SceneManager.h"
#include "ui/UiFixture.h"

using namespace engine;

namespace {

// The names of the canvases the UI system draws now, in drawing order.
std::string DrawnNames() {
    std::string out;
    for (Canvas* c : UiSystem::Canvases()) out += (out.empty() ? "" : " ") + c->gameObject()->name;
    return out;
}

// sortingOrder is set after the component is added, so the list has to follow the value as it
// stands when asked.
Canvas* MakeCanvas(const char* name, int sortingOrder, Transform* parent = nullptr) {
    auto* go = GameObject::CreateWith<RectTransform>(name, parent);
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

// Destroys the object it is given during its Update and records what is drawn afterwards.
class Destroyer : public ComponentT<Destroyer> {
    BEATROLL_COMPONENT(Destroyer)
    Handle<GameObject> target;
    std::string seenInLateUpdate;
    // Update runs before LateUpdate in a frame, so the record shows the list while the destroyed
    // target still awaits the end of that frame.
    void Update() override {
        if (GameObject* go = target.Get()) Destroy(go);
    }
    void LateUpdate() override { seenInLateUpdate = DrawnNames(); }
};

class CanvasOrderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas->name = "base";  // the fixture's canvas, sorting order 0, made first
    }
};

}  // namespace

// base, hud and hud2 tie at 0, popup and toast at 10, so each group keeps the order in which it
// was made.
TEST_F(CanvasOrderTest, AscendingSortingOrderWithTiesInCreationOrder) {
    MakeCanvas("popup", 10);
    MakeCanvas("hud", 0);
    MakeCanvas("back", -5);
    MakeCanvas("toast", 10);
    MakeCanvas("hud2", 0);
    EXPECT_EQ(DrawnNames(), "back base hud hud2 popup toast");
}

TEST_F(CanvasOrderTest, FollowsChangesBetweenFrames) {
    Canvas* a = MakeCanvas("a", 0);
    Canvas* b = MakeCanvas("b", 0);
    Canvas* c = MakeCanvas("c", 0);
    Frames(1);
    ASSERT_EQ(DrawnNames(), "base a b c");

    struct Case {
        const char* what;
        std::function<void()> change;
        const char* drawn;
    };
    // Each case starts from the state the one before left, so their order matters: lowering c to
    // -1 gives "c base b a" because a still has 3 from the first case.
    const std::vector<Case> cases = {
        {"raise a", [&] { a->sortingOrder = 3; }, "base b c a"},
        {"lower c below all", [&] { c->sortingOrder = -1; }, "c base b a"},
        {"disable b", [&] { b->SetEnabled(false); }, "c base a"},
        {"enable b: back in its place", [&] { b->SetEnabled(true); }, "c base b a"},
        {"deactivate a's object", [&] { a->gameObject()->SetActive(false); }, "c base b"},
        {"a tie again, reactivated", [&] { a->sortingOrder = 0; a->gameObject()->SetActive(true); }, "c base a b"},
        {"b nested under base: drawn as part of it", [&] { b->transform()->SetParent(root(), false); }, "c base a"},
        {"b back at the root", [&] { b->transform()->SetParent(nullptr, false); }, "c base a b"},
        {"base's parent inactive hides nested ones too", [&] { a->transform()->SetParent(root(), false); canvas->SetActive(false); }, "c b"},
    };
    for (const Case& k : cases) {
        k.change();
        Frames(1);
        EXPECT_EQ(DrawnNames(), k.drawn) << k.what;
    }
}

TEST_F(CanvasOrderTest, TemplatesAreNotDrawnAndTheirCopiesTakeTheirCreationPlace) {
    GameObject* tpl = SceneManager::CreateTemplate("panelTemplate");
    tpl->AddComponent<Canvas>()->sortingOrder = 1;
    MakeCanvas("early", 1);
    Frames(1);
    EXPECT_EQ(DrawnNames(), "base early");

    // The copy takes order 1 from the template but ranks by its own creation, between early and
    // late, although the template is older than early.
    GameObject* copy = Instantiate(tpl);
    copy->name = "copy";
    MakeCanvas("late", 1);
    EXPECT_EQ(DrawnNames(), "base early copy late");
    Frames(1);
    EXPECT_EQ(DrawnNames(), "base early copy late");

    copy->GetComponent<Canvas>()->sortingOrder = 0;
    EXPECT_EQ(DrawnNames(), "base copy early late");
}

TEST_F(CanvasOrderTest, DestroyedCanvasLeavesAtOnceAndIsForgottenAtTheEndOfTheFrame) {
    Canvas* doomed = MakeCanvas("doomed", 2);
    MakeCanvas("kept", 2);
    auto* destroyer = GameObject::Create("destroyer")->AddComponent<Destroyer>();
    destroyer->target = doomed->gameObject();
    Frames(1);
    EXPECT_EQ(destroyer->seenInLateUpdate, "base kept");
    EXPECT_EQ(DrawnNames(), "base kept");

    // A destroyed canvas component alone goes the same way; its object stays.
    Canvas* kept = UiSystem::Canvases().back();
    // A handle, unlike a raw pointer, would read null if the object went with its component.
    Handle<GameObject> keptObject = kept->gameObject();
    Destroy(kept);
    EXPECT_EQ(DrawnNames(), "base");
    Frames(1);
    EXPECT_EQ(DrawnNames(), "base");
    EXPECT_NE(keptObject.Get(), nullptr);
}

TEST_F(CanvasOrderTest, DestroyingTheWholeSceneLeavesNoCanvasBehind) {
    MakeCanvas("a", 0);
    MakeCanvas("b", 1, root());
    // The reset destroys the fixture's canvas too, so base is missing from both checks below.
    FrameLoop::Reset();
    EXPECT_EQ(DrawnNames(), "");
    MakeCanvas("fresh", 0);
    EXPECT_EQ(DrawnNames(), "fresh");
}
