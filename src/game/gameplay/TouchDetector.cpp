/*
 * Tracks whether the first finger is held and passes its movement to TouchControl. Update sorts a
 * frame into press, release or plain reading; a press also goes through Step, which records where
 * the drag starts.
 */
#include "game/gameplay/TouchDetector.h"

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/gameplay/TouchControl.h"

namespace game {

void TouchDetector::Start() {
    editor = false;  // the mouse arrives as the first touch
    // The flag is static and outlives the component, so a hold left from an earlier one is
    // cleared.
    tap = false;
}

void TouchDetector::Update() {
    using engine::Input;
    using engine::TouchPhase;
    // The press and release of the full-screen surface: a first finger only.
    if (!tap && Input::touchCount() == 1 && Input::GetTouch(0).phase == TouchPhase::Began) AllowInput();
    else if (tap && (Input::touchCount() == 0 || Input::GetTouch(0).phase == TouchPhase::Ended ||
                     Input::GetTouch(0).phase == TouchPhase::Canceled))
        DeclineInput();
    else Step();
}

void TouchDetector::SetStartTouch() {
    if (engine::Input::touchCount() > 0) startTouch = engine::Input::GetTouch(0).viewportPosition;
}

void TouchDetector::Step() {
    using engine::Input;
    using engine::TouchPhase;
    const float axis = Input::HorizontalAxis();
    // Keys steer without a hold: a full axis for half a second adds up to 0.3 screen widths.
    if (axis != 0.0f && TouchControl::instance)
        TouchControl::instance->Swipe(axis * keyDragSpeed * engine::Time::unscaledDeltaTime);
    if (!tap || Input::touchCount() == 0) return;
    const engine::Touch& first = Input::GetTouch(0);
    if (first.phase == TouchPhase::Began) {
        SetStartTouch();
        return;
    }
    if (first.phase == TouchPhase::Ended || first.phase == TouchPhase::Canceled) return;
    swipeDelta = first.viewportPosition - startTouch;
    if (TouchControl::instance) TouchControl::instance->Swipe(swipeDelta.x);
    // Moving the start makes the next delta cover one frame: 0.40 to 0.45 gives 0.05, which would
    // otherwise be added again.
    SetStartTouch();
}

void TouchDetector::AllowInput() {
    if (tap || engine::Input::touchCount() >= 2) return;
    // Set before Step, which skips the touch while this is false.
    tap = true;
    Step();
    if (tapped) tapped();
}

void TouchDetector::DeclineInput() {
    // Makes released fire once per hold.
    if (!tap) return;
    tap = false;
    if (released) released();
}

void TouchDetector::Reflect(engine::Reflector& r) {
    r.Field("tap", tap);
    r.Field("swipeDelta", swipeDelta);
    r.Field("startTouch", startTouch);
}

}  // namespace game
