/*
 * Keeps one pending load at a time and swaps it in at the end of a frame. A load request runs the
 * registered builder at once to fill the list of steps. EndOfFrame() then runs the steps, with new
 * objects directed into the pending scene, and afterwards makes that scene the active one.
 * Everything shares one static state, so a second request made before the swap replaces the first.
 */
#include "engine/core/SceneManager.h"

#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {
struct Loading {
    std::string name;
    std::unique_ptr<Scene> scene;
    SceneBuild build;
    size_t nextStep = 0;
    float totalWeight = 0.0f, doneWeight = 0.0f;
    std::shared_ptr<AsyncLoad> op;
    bool immediate = false;
};

struct State {
    std::map<std::string, SceneManager::Builder> builders;
    std::unique_ptr<Scene> active = std::make_unique<Scene>("", true);
    std::unique_ptr<Scene> persistent = std::make_unique<Scene>("DontDestroyOnLoad", true);
    std::unique_ptr<Scene> templates = std::make_unique<Scene>("Templates", false);
    std::unique_ptr<Loading> loading;
    // Set only while a build step runs; when null, new objects go to the active scene.
    Scene* buildTarget = nullptr;
};
State& St() {
    static State s;
    return s;
}

// Returns null for an unregistered name, before the pending load is touched. The new scene starts
// with ticking off, and Activate() turns it on.
std::unique_ptr<Loading> Begin(const std::string& name, bool immediate) {
    auto& s = St();
    auto it = s.builders.find(name);
    if (it == s.builders.end()) return nullptr;
    auto l = std::make_unique<Loading>();
    l->name = name;
    l->scene = std::make_unique<Scene>(name, false);
    l->op = std::make_shared<AsyncLoad>();
    l->immediate = immediate;
    it->second(l->build);
    for (auto& step : l->build.steps) l->totalWeight += step.weight;
    return l;
}

void RunStep(Loading& l) {
    auto& step = l.build.steps[l.nextStep++];
    St().buildTarget = l.scene.get();
    step.run();
    St().buildTarget = nullptr;
    l.doneWeight += step.weight;
    // Steps fill the first 0.9 by weight: with weights 1 and 3, progress is 0.225 and then 0.9. A
    // total weight of zero counts as fully done, which avoids dividing by zero.
    l.op->progress = 0.9f * (l.totalWeight > 0 ? l.doneWeight / l.totalWeight : 1.0f);
}

void Activate(Loading& l) {
    auto& s = St();
    // The old objects are destroyed while their scene is still the active one.
    s.active->DestroyAll();
    s.active = std::move(l.scene);
    s.active->ticking = true;
    // Everything built while loading wakes now, in execution order.
    std::vector<Component*> comps;
    for (const auto& o : s.active->Objects())
        for (const auto& c : o->Components()) comps.push_back(c.get());
    // The stable sort keeps components of equal order in the sequence in which they were
    // collected.
    std::stable_sort(comps.begin(), comps.end(), [](Component* a, Component* b) {
        return a->ExecutionOrder() < b->ExecutionOrder();
    });
    // Active states are recomputed from the roots before any component is refreshed.
    for (const auto& o : s.active->Objects())
        if (!o->transform()->parent()) o->RecomputeActive();
    for (Component* c : comps) Lifecycle::Refresh(c);
    l.op->progress = 1.0f;
    l.op->isDone = true;
    if (l.op->activated) l.op->activated();
}
}  // namespace

void SceneManager::Register(const std::string& name, Builder builder) { St().builders[name] = std::move(builder); }
bool SceneManager::Has(const std::string& name) { return St().builders.count(name) != 0; }

Scene* SceneManager::Active() { return St().active.get(); }
Scene* SceneManager::Persistent() { return St().persistent.get(); }
Scene* SceneManager::Templates() { return St().templates.get(); }
Scene* SceneManager::CreationTarget() {
    auto& s = St();
    return s.buildTarget ? s.buildTarget : s.active.get();
}
const std::string& SceneManager::ActiveName() { return St().active->name; }

// The swap does not happen inside this call: the steps and the activation wait for the next
// EndOfFrame(), so the caller's scene is still there on return.
bool SceneManager::LoadScene(const std::string& name) {
    auto l = Begin(name, true);
    if (!l) {
        Log::Error("unknown scene \"{}\"", name);
        return false;
    }
    St().loading = std::move(l);
    return true;
}

std::shared_ptr<AsyncLoad> SceneManager::LoadSceneAsync(const std::string& name) {
    auto l = Begin(name, false);
    if (!l) {
        Log::Error("unknown scene \"{}\"", name);
        return nullptr;
    }
    auto op = l->op;
    St().loading = std::move(l);
    return op;
}

void SceneManager::DontDestroyOnLoad(GameObject* root) {
    // The topmost ancestor is moved, so a child may be passed too.
    if (root) root->transform()->root()->gameObject()->MoveToScene(St().persistent.get());
}

GameObject* SceneManager::CreateTemplate(const std::string& name) {
    return GameObject::CreateIn(name, nullptr, std::make_unique<Transform>(), St().templates.get());
}

void SceneManager::EndOfFrame() {
    auto& s = St();
    if (!s.loading) return;
    Loading& l = *s.loading;
    if (l.immediate) {
        while (l.nextStep < l.build.steps.size()) RunStep(l);
    } else if (l.nextStep < l.build.steps.size()) {
        RunStep(l);
        return;  // activation waits for a later frame, so progress is seen at 0.9
    }
    if (l.nextStep >= l.build.steps.size() && l.op->allowSceneActivation) {
        // Taking the load out first leaves the slot empty, so a new load requested during
        // activation is kept.
        auto done = std::move(s.loading);
        Activate(*done);
    }
}

// Registered builders stay, so scenes can be loaded again afterwards.
void SceneManager::Reset() {
    auto& s = St();
    s.loading.reset();
    s.active->DestroyAll();
    s.persistent->DestroyAll();
    s.templates->DestroyAll();
    s.active = std::make_unique<Scene>("", true);
    s.buildTarget = nullptr;
}

}  // namespace engine
