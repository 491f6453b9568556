// The run's part of the game scene: obstacle, coin and gem templates, the placement, the
// ball, the follow camera, the HUD counters and win pop, the autoplay bot, and their links.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace engine {
class Component;
class GameObject;
struct Material;
}  // namespace engine

namespace game {

struct GameplayScene {
    // Makes the objects and templates in the scene being built and joins them to the track
    // (through its links), the game manager and the automation driver.
    static void BuildObjects();
    // The templates alone, in the template store (tests).
    struct Templates {
        engine::GameObject* slap = nullptr;
        engine::GameObject* slide = nullptr;
        engine::GameObject* spin = nullptr;
        engine::GameObject* staticBlock = nullptr;
        engine::GameObject* swing = nullptr;
        engine::GameObject* coin = nullptr;
        engine::GameObject* gem = nullptr;
        engine::GameObject* shard = nullptr;
        // The warning paint every obstacle shares; each world sets its colour.
        std::shared_ptr<engine::Material> warning;
    };
    static Templates MakeTemplates();
    // The run's part of starting a run: the ball is enabled with its collider on and the
    // score shows 0.
    static void StartRun();
    // For the run screens: the run's components a run enables (the ball), and those whose
    // routines are stopped before every transition (the placement). Missing ones are left out.
    static std::vector<engine::Component*> ComponentsToEnable();
    static std::vector<engine::Component*> ScriptsWithCoroutinesToStop();
};

}  // namespace game
