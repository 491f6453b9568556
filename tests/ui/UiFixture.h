// A clean engine with a 1080 × 1920 screen (canvas scale 1) and helpers to build rects.
#pragma once
#include "engine/core/Lifecycle.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/CoreFixture.h"

// Gives each UI test its own root canvas: SetUp fixes the screen size, resets the UI system and
// only then creates the canvas object, whose transform root() hands out as a parent for test
// rects. Rect creates one object and places it, and Box builds on it with centred anchors and
// pivot plus an image. TearDown resets the UI system before the base fixture's teardown runs.
class UiTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        engine::Screen::Set(1080, 1920);
        engine::UiSystem::Reset();
        canvas = engine::GameObject::CreateWith<engine::RectTransform>("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        engine::UiSystem::Reset();
        CoreTest::TearDown();
    }
    static engine::RectTransform* Rect(const char* name, engine::Transform* parent, glm::vec2 aMin, glm::vec2 aMax,
                                       glm::vec2 pivot, glm::vec2 pos, glm::vec2 size) {
        // CreateWith is given RectTransform as the transform type, which the static_cast on the
        // next line relies on.
        auto* go = engine::GameObject::CreateWith<engine::RectTransform>(name, parent);
        auto* rt = static_cast<engine::RectTransform*>(go->transform());
        rt->SetAnchors(aMin, aMax);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    // A centred raycast-target image.
    engine::RectTransform* Box(const char* name, engine::Transform* parent, glm::vec2 pos, glm::vec2 size) {
        auto* rt = Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        rt->gameObject()->AddComponent<engine::Image>();
        return rt;
    }
    engine::Transform* root() const { return canvas->transform(); }
    engine::GameObject* canvas = nullptr;
};
