/*
 * Keeps one table for the whole process, from a component type name and a function name to a
 * callable, and runs the matching callables when an event reaches an object. Registering the same
 * pair again replaces the earlier callable.
 */
#include "engine/anim/AnimationEvents.h"

#include <map>
#include <utility>

#include "engine/core/GameObject.h"

namespace engine {
namespace {
// Built on first use, so registration from static initialisers works in whatever order they run.
std::map<std::pair<std::string, std::string>, AnimationEvents::Operation>& Table() {
    static std::map<std::pair<std::string, std::string>, AnimationEvents::Operation> t;
    return t;
}
}  // namespace

void AnimationEvents::Register(const std::string& typeName, const std::string& function, Operation op) {
    Table()[{typeName, function}] = std::move(op);
}

int AnimationEvents::Send(GameObject& go, const AnimEvent& event) {
    std::string type, function = event.function;
    if (size_t dot = function.find('.'); dot != std::string::npos) {
        // "Door.Open" splits into type "Door" and function "Open"; only the first dot counts.
        type = function.substr(0, dot);
        function = function.substr(dot + 1);
    }
    int ran = 0;
    Handle<GameObject> self(&go);
    // The size is read again each round because an operation may change the component list.
    for (size_t i = 0; i < go.Components().size(); ++i) {
        Component* c = go.Components()[i].get();
        if (c->IsRemoved() || !c->enabled()) continue;
        if (!type.empty() && type != c->TypeName()) continue;
        auto it = Table().find({c->TypeName(), function});
        if (it == Table().end()) continue;
        it->second(*c, event);
        ++ran;
        // Checked before the list is read again, as the operation may have destroyed the object.
        if (!self || go.IsDestroying()) break;
    }
    return ran;
}

void AnimationEvents::Clear() { Table().clear(); }

}  // namespace engine
