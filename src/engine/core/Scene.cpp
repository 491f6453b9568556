/*
 * Owns a scene's objects in one flat vector and stores each object's index in the object itself,
 * so Release() finds it without a search.
 */
#include "engine/core/Scene.h"

#include <cassert>

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"

namespace engine {

Scene::~Scene() { DestroyAll(); }

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& o : objects)
        if (!o->transform()->parent()) roots.push_back(o.get());
    return roots;
}

void Scene::Adopt(std::unique_ptr<GameObject> object) {
    object->sceneIndex = objects.size();
    objects.push_back(std::move(object));
}

std::unique_ptr<GameObject> Scene::Release(GameObject* object) {
    size_t i = object->sceneIndex;
    assert(i < objects.size() && objects[i].get() == object);
    std::unique_ptr<GameObject> out = std::move(objects[i]);
    // The last object fills the gap: releasing index 1 of 4 moves index 3 to 1, so order is not
    // kept.
    if (i + 1 != objects.size()) {
        objects[i] = std::move(objects.back());
        objects[i]->sceneIndex = i;
    }
    objects.pop_back();
    return out;
}

void Scene::DestroyAll() {
    // RootObjects() returns its own list, so the loop stays valid if objects leave the vector
    // meanwhile.
    for (GameObject* root : RootObjects()) Lifecycle::DestroyNow(root);
    objects.clear();
}

}  // namespace engine
