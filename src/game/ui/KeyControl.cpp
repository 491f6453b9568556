/*
 * Turns key presses into button presses, hook calls or a simulated finger. Bind registers buttons
 * in one list shared by all instances; Update reads the keys and asks Target for the first
 * reachable button of a role, falling back to the hooks when there is none. A finger or tap begun
 * by Space or Enter ends once neither key is held.
 */
#include "game/ui/KeyControl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/UiAutomation.h"

namespace game {
namespace {

struct Binding {
    engine::Handle<ButtonField> button;
    KeyRole role;
};
// A function-local static, so the list is built on first use, whatever the order of static
// initialisation.
std::vector<Binding>& Bindings() {
    static std::vector<Binding> b;
    return b;
}

bool Down(std::initializer_list<engine::Key> keys) {
    for (engine::Key k : keys)
        if (engine::Input::GetKeyDown(k)) return true;
    return false;
}
bool Held(std::initializer_list<engine::Key> keys) {
    for (engine::Key k : keys)
        if (engine::Input::GetKey(k)) return true;
    return false;
}

}  // namespace

void KeyControl::Bind(ButtonField* button, KeyRole role) {
    auto& all = Bindings();
    std::erase_if(all, [](const Binding& b) { return !b.button; });  // buttons of a scene gone
    if (button) all.push_back({engine::Handle<ButtonField>(button), role});
}

void KeyControl::Clear() { Bindings().clear(); }

void KeyControl::Start() { instance = this; }

void KeyControl::OnDestroy() {
    if (instance == this) instance = nullptr;
    // Lifts a finger that is still down, so no pointer stays pressed after this component is gone.
    HoldFinger(false);
}

// canClick is checked first; then the hit test must report no error and name this very object.
bool KeyControl::Reachable(ButtonField* bf) {
    if (!bf || !bf->canClick) return false;
    const engine::ClickTarget t = engine::UiAutomation::FindClickTarget(bf->gameObject());
    return t.error.empty() && t.object == bf->gameObject();
}

ButtonField* KeyControl::Target(KeyRole role) {
    for (const Binding& b : Bindings())
        if (b.role == role && Reachable(b.button.Get())) return b.button.Get();
    return nullptr;
}

void KeyControl::HoldFinger(bool down) {
    // Only changes are sent, so Update can pass false on every idle frame without pushing repeated
    // Up events.
    if (down == fingerDown) return;
    fingerDown = down;
    const glm::vec2 middle(static_cast<float>(engine::Screen::width) * 0.5f, static_cast<float>(engine::Screen::height) * 0.5f);
    engine::Input::PushPointer(keyFinger, down ? engine::PointerAction::Down : engine::PointerAction::Up, middle);
}

void KeyControl::Update() {
    using engine::Key;
    auto press = [this](KeyRole role) {
        ButtonField* bf = Target(role);
        if (!bf) return false;
        ++presses;
        bf->Press();
        return true;
    };
    // The && chain sets the order: the `back` hook runs only if no Back button took the key.
    if (Down({Key::Escape, Key::P}) && !press(KeyRole::Back) && back) back();
    // Space and Enter press the default button; with none on screen they are a finger held at
    // the middle of the screen, so the tap that starts a run (and the tutorial's hold) work.
    if (Down({Key::Space, Key::Return}) && !(listPick && listPick()) && !press(KeyRole::Confirm)) {
        // tapHeld is set only when tapDown accepts, so tapUp answers accepted taps alone.
        if (tapDown && tapDown()) tapHeld = true;
        else if (fingerWanted && fingerWanted()) HoldFinger(true);
    }
    // True on every frame with both keys up, not just at the release; clearing tapHeld makes tapUp
    // fire once per tap. Letting go of one key while the other is held ends nothing.
    if (!Held({Key::Space, Key::Return})) {
        HoldFinger(false);
        if (tapHeld && tapUp) tapUp();
        tapHeld = false;
    }
    if (Down({Key::Left})) press(KeyRole::Left);
    if (Down({Key::Right})) press(KeyRole::Right);
    if (listStep) {
        if (Down({Key::Up})) listStep(-1);
        if (Down({Key::Down})) listStep(1);
    }
}

void KeyControl::Reflect(engine::Reflector& r) {
    r.Field("fingerDown", fingerDown);
    r.Field("tapHeld", tapHeld);
    r.Field("presses", presses);
    r.Field("bindings", static_cast<int>(Bindings().size()));
}

}  // namespace game
