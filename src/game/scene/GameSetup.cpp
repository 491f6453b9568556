#include "game/scene/GameSetup.h"

#include <iostream>

#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include <fmt/format.h>
#include "game/audio/MusicAnalyzer.h"
#include "game/scene/GameScene.h"
#include "game/scene/Services.h"
#include "platform/AnalyticsReport.h"

namespace game {

engine::Application::GameHooks GameSetup::Hooks() {
    engine::Application::GameHooks hooks;
    hooks.analyzeMusic = MusicAnalyzer::Hook;
    hooks.analyticsReport = [](const engine::AppOptions& options) {
        return platform::RunAnalyticsReport(options.dataDir, std::cout);
    };
    hooks.beforeStart = [](const engine::AppOptions& options) {
        Services::Install(options);
        if (int code = GameScene::LoadAssets(options); code != 0) return code;
        engine::SceneManager::Register("game", GameScene::Build);
        GameScene::RegisterAutomation();
        return 0;
    };
    hooks.demoProgress = [] {
        // Until the run gameplay is wired, the demo reports the running clock.
        int t = static_cast<int>(engine::Time::time);
        return t % 10 == 0 ? fmt::format("demo: {} s played", t) : std::string();
    };
    hooks.beforeQuit = [] { Services::Shutdown(); };
    hooks.firstScene = "game";
    return hooks;
}

}  // namespace game
