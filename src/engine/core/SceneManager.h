// Scene loading: builders registered by name, loading at once or over frames with a
// progress value, objects marked to survive loads, and the template store.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class Scene;

// Handed to a scene builder: it adds steps that run one per frame while loading in the
// background (all at once for LoadScene). Objects created in a step go into the new scene.
class SceneBuild {
public:
    void AddStep(float weight, std::function<void()> step) { steps.push_back({weight, std::move(step)}); }
    struct Step {
        float weight;
        std::function<void()> run;
    };
    std::vector<Step> steps;
};

struct AsyncLoad {
    float progress = 0.0f;  // 0 … 1, reaches 0.9 when every step ran, 1 once the scene is active
    bool isDone = false;
    bool allowSceneActivation = true;
    std::function<void()> activated;  // called as the scene becomes the active one
};

class SceneManager {
public:
    using Builder = std::function<void(SceneBuild&)>;
    static void Register(const std::string& name, Builder builder);
    static bool Has(const std::string& name);

    static Scene* Active();
    static Scene* Persistent();
    static Scene* Templates();
    static Scene* CreationTarget();  // where GameObject::Create puts new objects
    static const std::string& ActiveName();

    // Builds the scene now; it replaces the active scene at once. Returns false if unknown.
    static bool LoadScene(const std::string& name);
    // Builds the scene one step per frame; it replaces the active one when done.
    static std::shared_ptr<AsyncLoad> LoadSceneAsync(const std::string& name);
    static void DontDestroyOnLoad(GameObject* root);

    // Objects in the template store never tick; Instantiate copies them into the live scene.
    static GameObject* CreateTemplate(const std::string& name);

    // Frame loop hook: advances a background load by one step.
    static void EndOfFrame();
    // Drops every scene (shutdown, tests).
    static void Reset();
};

}  // namespace engine
