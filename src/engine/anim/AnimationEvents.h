// The operations that animation events may call: each component type registers its named
// operations once; an event at a clip time calls them on the animator's object.
#pragma once
#include <functional>
#include <string>

#include "engine/anim/AnimatorController.h"

namespace engine {

class Component;
class GameObject;

class AnimationEvents {
public:
    using Operation = std::function<void(Component& target, const AnimEvent& event)>;
    // `typeName` is the component's class name (TypeName()); `function` the event's name.
    static void Register(const std::string& typeName, const std::string& function, Operation op);
    template <class T>
    static void Register(const std::string& function, std::function<void(T&, const AnimEvent&)> op) {
        Register(T::kTypeName, function, [op](Component& c, const AnimEvent& e) { op(static_cast<T&>(c), e); });
    }
    // Calls the operation on every component of `go` that registered it ("Type.Function"
    // names one type). Returns how many ran.
    static int Send(GameObject& go, const AnimEvent& event);
    static void Clear();
};

}  // namespace engine
