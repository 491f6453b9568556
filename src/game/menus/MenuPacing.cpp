/*
 * Decides each frame whether the window may run at the idle rate. Update first brings the time
 * since the last input up to date, then checks the home screen, and hands the resulting cap to the
 * application.
 */
#include "game/menus/MenuPacing.h"

#include "engine/app/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/core/Mess.h"
#include "game/menus/MusicSelection.h"

namespace game {

bool MenuPacing::HomeStill() {
    const MusicSelection* songs = MusicSelection::instance;
    if (!songs || !songs->isActiveAndEnabled() || songs->isMoving || songs->newCoverComing || songs->menuIsFadingOut)
        return false;
    // Without a Mess or a world object the answer is no, which keeps the full rate.
    const Mess* mess = Mess::instance;
    const engine::GameObject* world = mess ? mess->allSceneObjects.Get() : nullptr;
    return world && !world->activeInHierarchy();
}

// A still screen gives 0 (no cap) at 0.4 seconds after input and 30 from 1.0 second on.
float MenuPacing::CapFor(bool homeStill, float secondsSinceInput) {
    return homeStill && secondsSinceInput >= settleSeconds ? idleFps : 0.0f;
}

bool MenuPacing::InputThisFrame() {
    using engine::Input;
    using engine::Key;
    bool any = Input::touchCount() > 0 || Input::GetMouseButton() || Input::GetMouseButtonUp();
    const glm::vec2 mouse = Input::mousePosition();
    if (mouse != lastMouse) any = true;
    // Stored before the loops, which stop at the first hit, so the next frame compares with this
    // frame's position.
    lastMouse = mouse;
    for (int k = static_cast<int>(Key::None) + 1; k < static_cast<int>(Key::Count) && !any; ++k)
        any = Input::GetKey(static_cast<Key>(k)) || Input::GetKeyUp(static_cast<Key>(k));
    for (int a = 0; a < static_cast<int>(engine::GamepadAxis::Count) && !any; ++a)
        any = Input::GetAxis(static_cast<engine::GamepadAxis>(a)) != 0.0f;
    return any;
}

void MenuPacing::Update() {
    sinceInput = InputThisFrame() ? 0.0f : sinceInput + engine::Time::hostDeltaTime;
    still = HomeStill();
    cap = CapFor(still, sinceInput);
    engine::Application::SetFrameRateCap(cap);
}

// Update no longer runs after this, so a cap left set would stay on the window.
void MenuPacing::OnDisable() {
    cap = 0.0f;
    engine::Application::SetFrameRateCap(0.0f);
}

void MenuPacing::Reflect(engine::Reflector& r) {
    r.Field("homeStill", still);
    r.Field("cap", cap);
    r.Field("sinceInput", sinceInput);
}

}  // namespace game
