// The automation driver's `click REF`: finds the clickable on REF's object or its nearest child,
// checks that it is active, clickable and not covered, then presses and releases its centre.
#pragma once
#include <glm/glm.hpp>
#include <string>

namespace engine {

class GameObject;
struct IClickable;

struct ClickTarget {
    GameObject* object = nullptr;   // the object holding the clickable
    IClickable* clickable = nullptr;
    glm::vec2 centre{0.0f};         // pixels, bottom-left origin
    std::string error;              // why it cannot be clicked; empty when it can
};

class UiAutomation {
public:
    // Registers the `click` command (idempotent).
    static void Register();
    // An object name, or a field reference such as `Menu.restartBFs.0`.
    static GameObject* ResolveRef(const std::string& ref, std::string& error);
    // The clickable at or below `go` with its rect centre and the hit-test verdict.
    static ClickTarget FindClickTarget(GameObject* go);
};

}  // namespace engine
