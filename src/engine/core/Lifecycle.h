// Lifecycle dispatch: every component of the ticking scenes, in execution order, receives
// its callbacks here; destroys requested during a frame happen at its end.
#pragma once
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class GameObject;

class Lifecycle {
public:
    static void Register(Component* c);
    // The object's active-in-hierarchy flag or the component's enabled flag changed.
    static void Refresh(Component* c);
    static void Activate(Component* c);
    static void Deactivate(Component* c);

    static void StartPass();
    static void FixedUpdate();
    static void Update();
    static void LateUpdate();
    static void PostRender();
    static void ApplicationPause(bool paused);
    static void ApplicationQuit();

    static void QueueDestroy(GameObject* object);
    static void QueueDestroy(Component* component);
    static void EndOfFrame();  // runs the destroy queue
    static void DestroyNow(GameObject* object);

    // Components on the ticking scenes, active or not, in execution order.
    static const std::vector<Component*>& All();
    static Component* FindByTypeName(std::string_view typeName);
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        for (Component* c : All())
            if (auto* t = dynamic_cast<T*>(c); t && (includeInactive || c->isActiveAndEnabled())) return t;
        return nullptr;
    }
    template <class T>
    static void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) {
        for (Component* c : All())
            if (auto* t = dynamic_cast<T*>(c); t && (includeInactive || c->isActiveAndEnabled())) out.push_back(t);
    }

    // How many components one per-frame callback (a Callbacks bit) goes to, enabled or not.
    static size_t DispatchCount(CallbackMask callback);

    static void Forget(Component* c);  // the component's memory is about to go
    static void Reset();
};

}  // namespace engine
