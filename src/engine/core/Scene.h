// A scene: the objects that live and tick together. Besides the active scene there is one
// for objects that survive scene loads, one for templates, and one for a scene being loaded.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string sceneName, bool ticks) : name(std::move(sceneName)), ticking(ticks) {}
    ~Scene();

    std::string name;
    bool ticking;  // its components get lifecycle calls

    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects; }
    std::vector<GameObject*> RootObjects() const;
    size_t ObjectCount() const { return objects.size(); }

    // Engine internals.
    void Adopt(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject> Release(GameObject* object);
    void DestroyAll();

private:
    std::vector<std::unique_ptr<GameObject>> objects;
};

}  // namespace engine
