// The first component of type T in the scene being built, for wiring parts that different
// builders made (null when no builder made one, as in a scene of the screens alone).
#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace game {

template <class T>
T* FindInScene() {
    engine::Scene* scene = engine::SceneManager::CreationTarget();
    if (!scene) return nullptr;
    for (const auto& o : scene->Objects())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

}  // namespace game
