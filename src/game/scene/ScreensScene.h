// The run screens' part of the game scene: the world screen, score, pause, end, revive and
// winning panels, the overlay, transition and world pictures, the ad promotion, the tutorial.
#pragma once
#include "engine/core/SceneManager.h"

namespace game {

class Menu;

class ScreensScene {
public:
    // Adds the step that makes the screens, after the game scene's own objects.
    static void Build(engine::SceneBuild& build);
    // Makes the screens' objects in the scene being built and joins them to the game.
    static Menu* BuildObjects();
    // Registers the screens' animation events and the `screen` state (idempotent).
    static void RegisterAutomation();
};

}  // namespace game
