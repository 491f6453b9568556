/*
 * Turns pointer events into a scale animation and at most one click per press. OnPointerDown arms
 * the click, leaving the button or dragging too far disarms it, and OnPointerUp runs the task if
 * it is still armed. inPress outlasts an exit, so returning with the same press arms it again. The
 * handlers just set the direction of the animation; Update moves the scale.
 */
#include "game/ui/ButtonField.h"

#include <algorithm>
#include <glm/gtx/norm.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/audio/AudioHandler.h"
#include "game/ui/ScrollRectButton.h"

namespace game {

// Takes the current scale as the resting one, so call it while the button is not shrunk.
void ButtonField::StartMe(std::function<void(int)> t, int i) {
    normalScale = transform()->localScale();
    pressedScale = normalScale * pressedFactor;
    task = std::move(t);
    index = i;
    isScrollable = gameObject()->GetComponent<ScrollRectButton>() != nullptr;
    if (isScrollable) {
        way = 0.0f;
        // A limit in squared pixels, like `way`: a 1000 x 2000 screen gives 200, which steps of 10
        // pixels (100 each) pass on the third frame.
        maxWay = static_cast<float>(engine::Screen::width) * static_cast<float>(engine::Screen::height) * maxWayFactor;
    }
}

void ButtonField::PlayClickSound() {
    if (clickSound) clickSound();
    else if (AudioHandler* audio = AudioHandler::instance) audio->PlayClick();
}

bool ButtonField::UnderModal() const {
    const engine::GameObject* m = modal.Get();
    return m && m->activeInHierarchy() && !transform()->IsChildOf(m->transform());
}

// currT is left alone, so a press during the release animation shrinks on from the present scale.
void ButtonField::OnPointerDown(engine::PointerEventData&) {
    if (!TakesPress()) return;
    way = 0.0f;
    inPress = true;
    isScaling = true;
    potentiallyClicked = true;
    step = pressStep;
}

void ButtonField::OnPointerUp(engine::PointerEventData& e) {
    // A press that turned into a drag of a scroll list is no click.
    if (!e.eligibleForClick) potentiallyClicked = false;
    // Pressed before a dialog came up, released under it: no click.
    if (UnderModal()) potentiallyClicked = false;
    if (potentiallyClicked) {
        if (playClick) PlayClickSound();
        ++clicks;
        if (task) task(index);
    }
    if (inPress) Release();
    // From here a pointer entering the button does nothing until the next press.
    inPress = false;
}

void ButtonField::Press() {
    if (!TakesPress()) return;
    if (playClick) PlayClickSound();
    ++clicks;
    // Starts fully pressed and runs back, which needs no pointer release to end it.
    currT = 1.0f;
    step = releaseStep;
    isScaling = true;
    if (task) task(index);
}

void ButtonField::OnPointerExit(engine::PointerEventData&) {
    if (inPress) Release();
}

// `way` is not reset here, so a touch that has already gone too far is disarmed again in Update.
void ButtonField::OnPointerEnter(engine::PointerEventData&) {
    if (!inPress) return;
    step = pressStep;
    isScaling = true;
    potentiallyClicked = true;
}

void ButtonField::Release() {
    step = releaseStep;
    isScaling = true;
    potentiallyClicked = false;
}

void ButtonField::Update() {
    if (isScaling) {
        // Unscaled time keeps the animation running while the game's time is slowed or stopped.
        currT += engine::Time::unscaledDeltaTime * step;
        float t = std::clamp(currT, 0.0f, 1.0f);
        float u = t * t * (3.0f - 2.0f * t);
        transform()->SetLocalScale(normalScale + (pressedScale - normalScale) * u);
        // Strict comparisons let a press that starts at exactly 0 survive a frame of zero length.
        // Storing the clamped t makes the next animation start from the end reached.
        if (currT > 1.0f || currT < 0.0f) {
            isScaling = false;
            currT = t;
        }
    }
    if (isScrollable && potentiallyClicked && engine::Input::touchCount() > 0) {
        way += glm::length2(engine::Input::GetTouch(0).deltaPosition);
        if (way > maxWay) potentiallyClicked = false;
    }
}

void ButtonField::Reflect(engine::Reflector& r) {
    r.Field("canClick", canClick);
    r.Field("playClick", playClick);
    r.Field("index", index);
    r.Field("inPress", inPress);
    r.Field("potentiallyClicked", potentiallyClicked);
    r.Field("isScrollable", isScrollable);
    r.Field("way", way);
    r.Field("maxWay", maxWay);
    r.Field("currT", currT);
    r.Field("clicks", clicks);
}

}  // namespace game
