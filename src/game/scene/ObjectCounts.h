// The `objects` state root: counts of live objects by kind, filled by every area that
// places objects (obstacles, coins, gems, chunks, plants, pillars) without overwriting another's.
#pragma once
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace game {

struct ObjectCounts {
    // Adds or replaces the counter of one kind; the root is registered on first use.
    static void Add(const std::string& kind, std::function<int()> count);
    static void Reset();

    // Live objects of the active scene (not destroyed, active or not) that pass `match`.
    template <class Match>
    static int CountInScene(Match&& match) {
        const engine::Scene* scene = engine::SceneManager::Active();
        if (!scene) return 0;
        int n = 0;
        for (const auto& o : scene->Objects())
            if (o && !o->IsDestroying() && match(*o)) ++n;
        return n;
    }
};

}  // namespace game
