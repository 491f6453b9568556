#include "game/scene/GameSetup.h"

#include "engine/core/SceneManager.h"

namespace game {

engine::Application::GameHooks GameSetup::Hooks() {
    engine::Application::GameHooks hooks;
    hooks.beforeStart = [](const engine::AppOptions&) {
        engine::SceneManager::Register("game", [](engine::SceneBuild&) {});
        return 0;
    };
    hooks.firstScene = "game";
    return hooks;
}

}  // namespace game
