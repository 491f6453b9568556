#include "engine/core/Lifecycle.h"

#include <algorithm>
#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace engine {
namespace {
// A component in dispatch order with its ordering key kept beside it, so that a component
// being destroyed (whose order can no longer be asked) is found by binary search.
struct Entry {
    Component* c = nullptr;  // null where forgotten
    int order = 0;
    uint64_t serial = 0;
};
bool EntryBefore(const Entry& a, const Entry& b) { return a.order != b.order ? a.order < b.order : a.serial < b.serial; }

// The per-frame phases; a component is listed in a phase only if its class overrides it.
enum PhaseIndex { kFixed, kUpdate, kLate, kPostRender, kPhaseCount };
constexpr CallbackMask kPhaseBit[kPhaseCount] = {Callbacks::FixedUpdate, Callbacks::Update, Callbacks::LateUpdate,
                                                 Callbacks::PostRender};

struct Registry {
    std::vector<Entry> all;           // sorted by (execution order, serial)
    std::array<std::vector<Entry>, kPhaseCount> phases;  // subsets of `all`, in the same order
    std::vector<Entry> phaseAdded;    // in `all`, joins `phases` when no phase is being dispatched
    int dispatching = 0;              // phases being dispatched (their lists must not move)
    std::vector<int> orders;          // the distinct execution orders in `all`, sorted
    std::vector<Component*> added;    // joins `all` at the next phase
    std::vector<Component*> pendingStart;
    std::vector<Component*> startBatch;  // being started now; a Start may destroy a later one
    std::vector<Handle<GameObject>> destroyObjects;
    std::vector<Handle<Component>> destroyComponents;
    uint64_t nextSerial = 1;
    bool hasHoles = false;
    std::vector<Component*> view;     // compacted copy handed out by All()
};
Registry& R() {
    static Registry r;
    return r;
}

bool Before(const Component* a, const Component* b) {
    int oa = a->ExecutionOrder(), ob = b->ExecutionOrder();
    return oa != ob ? oa < ob : a->serial < b->serial;
}

void MergeAdded() {
    auto& r = R();
    if (r.added.empty()) return;
    std::vector<Entry> fresh;
    fresh.reserve(r.added.size());
    for (Component* c : r.added) {
        if (!c) continue;
        fresh.push_back({c, c->ExecutionOrder(), c->serial});
        if (c->callbacks) r.phaseAdded.push_back(fresh.back());
        if (!std::binary_search(r.orders.begin(), r.orders.end(), fresh.back().order))
            r.orders.insert(std::upper_bound(r.orders.begin(), r.orders.end(), fresh.back().order), fresh.back().order);
    }
    r.added.clear();
    std::sort(fresh.begin(), fresh.end(), EntryBefore);
    size_t mid = r.all.size();
    r.all.insert(r.all.end(), fresh.begin(), fresh.end());
    if (mid > 0 && !fresh.empty() && !EntryBefore(r.all[mid - 1], r.all[mid]))
        std::inplace_merge(r.all.begin(), r.all.begin() + static_cast<std::ptrdiff_t>(mid), r.all.end(), EntryBefore);
}

// Inserts a sorted run of entries into a sorted list.
void MergeInto(std::vector<Entry>& list, const std::vector<Entry>& fresh, CallbackMask bit) {
    size_t mid = list.size();
    for (const Entry& e : fresh)
        if (e.c && (e.c->callbacks & bit)) list.push_back(e);
    if (mid > 0 && mid < list.size() && !EntryBefore(list[mid - 1], list[mid]))
        std::inplace_merge(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(mid), list.end(), EntryBefore);
}

// Brings the phase lists up to date; deferred while a phase runs, so that a component made
// and found during an Update does not shift the list being walked.
void MergePhases() {
    auto& r = R();
    if (r.phaseAdded.empty() || r.dispatching > 0) return;
    std::sort(r.phaseAdded.begin(), r.phaseAdded.end(), EntryBefore);
    for (int p = 0; p < kPhaseCount; ++p) MergeInto(r.phases[p], r.phaseAdded, kPhaseBit[p]);
    r.phaseAdded.clear();
}

bool Listed(const Component* c) { return c && c->owner && !c->owner->IsTemplate() && !c->removed; }

bool Ticks(const Component* c) {
    return c && c->isEnabled && !c->removed && c->started && c->owner && c->owner->activeInHierarchy() &&
           !c->owner->destroying && c->owner->scene()->ticking;
}

// Calls f on every ticking component listed for the phase, in execution order.
template <class F>
void Dispatch(PhaseIndex phase, F f) {
    MergeAdded();
    MergePhases();
    auto& r = R();
    const auto& list = r.phases[phase];
    ++r.dispatching;
    struct Done {
        ~Done() { --R().dispatching; }
    } done;
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i].c;
        if (Ticks(c)) f(c);
    }
}

// Every ticking component, for the rare application-wide callbacks.
template <class F>
void EachTicking(F f) {
    MergeAdded();
    auto& all = R().all;
    for (size_t i = 0; i < all.size(); ++i) {
        Component* c = all[i].c;
        if (Ticks(c)) f(c);
    }
}
}  // namespace

void Lifecycle::Register(Component* c) {
    if (dynamic_cast<Transform*>(c)) return;  // transforms have no callbacks
    if (c->serial != 0) return;               // already known (moved between scenes)
    c->serial = R().nextSerial++;
    c->callbacks = c->FrameCallbacks() & Callbacks::All;
    R().added.push_back(c);
}

void Lifecycle::Refresh(Component* c) {
    GameObject* go = c->owner;
    if (!go || !go->scene() || !go->scene()->ticking || dynamic_cast<Transform*>(c)) return;
    bool objectActive = go->activeInHierarchy() && !go->destroying;
    if (objectActive && !c->awoken) {
        c->awoken = true;
        c->Awake();
        objectActive = go->activeInHierarchy() && !go->destroying;
    }
    bool shouldEnable = objectActive && c->isEnabled && !c->removed;
    if (shouldEnable && !c->enabledCalled) {
        c->enabledCalled = true;
        if (!c->started) R().pendingStart.push_back(c);
        c->OnEnable();
    } else if (!shouldEnable && c->enabledCalled) {
        c->enabledCalled = false;
        c->OnDisable();
    }
    // Deactivating the object (not disabling the component) stops its routines.
    if (!objectActive || c->removed) c->StopAllRoutines();
}

void Lifecycle::Activate(Component* c) { Refresh(c); }
void Lifecycle::Deactivate(Component* c) { Refresh(c); }

void Lifecycle::StartPass() {
    auto& r = R();
    while (!r.pendingStart.empty()) {
        r.startBatch.clear();
        r.startBatch.swap(r.pendingStart);
        // Components destroyed before their start left holes.
        r.startBatch.erase(std::remove(r.startBatch.begin(), r.startBatch.end(), nullptr), r.startBatch.end());
        std::stable_sort(r.startBatch.begin(), r.startBatch.end(), Before);
        for (size_t i = 0; i < r.startBatch.size(); ++i) {
            Component* c = r.startBatch[i];  // null once an earlier Start destroyed it
            if (!c || c->started || !c->isActiveAndEnabled() || !c->owner->scene()->ticking) continue;
            c->started = true;
            c->Start();
        }
        r.startBatch.clear();
    }
}

void Lifecycle::FixedUpdate() {
    Dispatch(kFixed, [](Component* c) { c->FixedUpdate(); });
}
void Lifecycle::Update() {
    Dispatch(kUpdate, [](Component* c) { c->Update(); });
}
void Lifecycle::LateUpdate() {
    Dispatch(kLate, [](Component* c) { c->LateUpdate(); });
}
void Lifecycle::PostRender() {
    Dispatch(kPostRender, [](Component* c) { c->OnPostRender(); });
}
void Lifecycle::ApplicationPause(bool paused) {
    EachTicking([paused](Component* c) { c->OnApplicationPause(paused); });
}
void Lifecycle::ApplicationQuit() {
    EachTicking([](Component* c) { c->OnApplicationQuit(); });
}

void Lifecycle::QueueDestroy(GameObject* object) {
    if (object->destroying) return;
    // Everything below leaves the frame now; the memory goes at the end of the frame.
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        go->destroying = true;
        for (Transform* c : go->transform()->Children()) stack.push_back(c->gameObject());
    }
    object->RecomputeActive();
    R().destroyObjects.emplace_back(object);
}

void Lifecycle::QueueDestroy(Component* component) {
    if (component->removed) return;
    if (dynamic_cast<Transform*>(component)) {
        Log::Line("a transform cannot be destroyed on its own; destroy its object");
        return;
    }
    component->removed = true;
    Refresh(component);
    R().destroyComponents.emplace_back(component);
}

void Lifecycle::DestroyNow(GameObject* object) {
    // Children first, so every transform unlinks from a live parent.
    while (object->transform()->childCount() > 0)
        DestroyNow(object->transform()->GetChild(object->transform()->childCount() - 1)->gameObject());
    if (!object->destroying) {
        object->destroying = true;
        object->RecomputeActive();
    }
    for (const auto& c : object->Components())
        if (c->awoken) c->OnDestroy();
    Scene* scene = object->scene();
    object->transform()->SetParent(nullptr, false);
    scene->Release(object).reset();
}

void Lifecycle::EndOfFrame() {
    auto& r = R();
    // Destroying may queue more destroys (OnDestroy); run until the queue is empty.
    while (!r.destroyComponents.empty() || !r.destroyObjects.empty()) {
        auto comps = std::move(r.destroyComponents);
        r.destroyComponents.clear();
        for (auto& h : comps) {
            Component* c = h.Get();
            if (!c) continue;
            if (c->awoken) c->OnDestroy();
            c->owner->DropRemovedComponents();
        }
        auto objs = std::move(r.destroyObjects);
        r.destroyObjects.clear();
        for (auto& h : objs)
            if (GameObject* go = h.Get()) DestroyNow(go);
    }
    if (r.hasHoles && r.dispatching == 0) {
        auto hole = [](const Entry& e) { return !e.c; };
        r.all.erase(std::remove_if(r.all.begin(), r.all.end(), hole), r.all.end());
        for (auto& list : r.phases) list.erase(std::remove_if(list.begin(), list.end(), hole), list.end());
        r.phaseAdded.erase(std::remove_if(r.phaseAdded.begin(), r.phaseAdded.end(), hole), r.phaseAdded.end());
        r.hasHoles = false;
    }
}

const std::vector<Component*>& Lifecycle::All() {
    MergeAdded();
    auto& r = R();
    r.view.clear();
    for (const Entry& e : r.all)
        if (Listed(e.c)) r.view.push_back(e.c);
    return r.view;
}

Component* Lifecycle::FindByTypeName(std::string_view typeName) {
    MergeAdded();
    Component* inactive = nullptr;
    for (const Entry& e : R().all) {
        Component* c = e.c;
        if (!Listed(c) || typeName != c->TypeName()) continue;
        if (c->isActiveAndEnabled()) return c;
        if (!inactive) inactive = c;
    }
    return inactive;
}

size_t Lifecycle::DispatchCount(CallbackMask callback) {
    MergeAdded();
    MergePhases();
    size_t n = 0;
    for (int p = 0; p < kPhaseCount; ++p)
        if (callback == kPhaseBit[p])
            for (const Entry& e : R().phases[p]) n += Listed(e.c) ? 1 : 0;
    return n;
}

void Lifecycle::Forget(Component* c) {
    auto& r = R();
    if (c->serial == 0) return;
    // `all` is sorted by (order, serial): one binary search per execution order in use, not a
    // scan of every component for each one destroyed. The phase lists share the order, and the
    // entry found tells its execution order, so one search each.
    auto unlist = [&](std::vector<Entry>& list, int order) {
        const Entry key{nullptr, order, c->serial};
        auto it = std::lower_bound(list.begin(), list.end(), key, EntryBefore);
        if (it == list.end() || it->c != c) return false;
        it->c = nullptr;
        r.hasHoles = true;
        return true;
    };
    for (int order : r.orders) {
        if (!unlist(r.all, order)) continue;
        for (int p = 0; p < kPhaseCount; ++p)
            if (c->callbacks & kPhaseBit[p]) unlist(r.phases[p], order);
        for (Entry& e : r.phaseAdded)
            if (e.c == c) e.c = nullptr;
        break;
    }
    for (auto* list : {&r.added, &r.pendingStart, &r.startBatch})
        for (auto& p : *list)
            if (p == c) {
                p = nullptr;
                r.hasHoles = true;
            }
}

void Lifecycle::Reset() {
    auto& r = R();
    r.all.clear();
    for (auto& list : r.phases) list.clear();
    r.phaseAdded.clear();
    r.dispatching = 0;
    r.orders.clear();
    r.added.clear();
    r.pendingStart.clear();
    r.startBatch.clear();
    r.destroyObjects.clear();
    r.destroyComponents.clear();
    r.view.clear();
    r.hasHoles = false;
}

}  // namespace engine
