#include "game/scene/GameSetup.h"

#include <iostream>

#include "engine/core/SceneManager.h"
#include "game/scene/Services.h"
#include "platform/AnalyticsReport.h"

namespace game {

engine::Application::GameHooks GameSetup::Hooks() {
    engine::Application::GameHooks hooks;
    hooks.analyticsReport = [](const engine::AppOptions& options) {
        return platform::RunAnalyticsReport(options.dataDir, std::cout);
    };
    hooks.beforeStart = [](const engine::AppOptions& options) {
        Services::Install(options);
        engine::SceneManager::Register("game", [](engine::SceneBuild&) {});
        return 0;
    };
    hooks.beforeQuit = [] { Services::Shutdown(); };
    hooks.firstScene = "game";
    return hooks;
}

}  // namespace game
