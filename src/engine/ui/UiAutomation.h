// The automation driver's `click REF`: finds the clickable on REF's object or its nearest child,
// checks that it is active, clickable and not covered, then presses and releases its centre;
// `locate REF FILE` writes where REF stands on the screen, for drivers that press for real.
#pragma once
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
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
    // Registers the `click` and `locate` commands (idempotent).
    static void Register();
    // An object name, or a field reference such as `Menu.restartBFs.0`.
    static GameObject* ResolveRef(const std::string& ref, std::string& error);
    // The clickable at or below `go` with its rect centre and the hit-test verdict.
    static ClickTarget FindClickTarget(GameObject* go);
    // Where REF stands: a UI element's rect and whether a press at its centre reaches its button,
    // or a world object's renderers' box in the main camera's picture; pixels from the top left.
    // Null with `error` set when REF names nothing.
    static nlohmann::json Locate(const std::string& ref, std::string& error);
};

}  // namespace engine
