#include "game/scene/GameSetup.h"

#include <iostream>

#include "engine/app/Automation.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include <fmt/format.h>
#include "game/audio/MusicAnalyzer.h"
#include "game/core/Load.h"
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
        // The loader shows the soundtrack's rendering, then loads the game scene; scripts
        // start once it is active.
        Load::Register(
            [](float& progress) {
                progress = GameScene::SongsProgress();
                return GameScene::SongsReady();
            },
            [] { engine::Automation::Begin(); });
        GameScene::RegisterAutomation();
        return 0;
    };
    hooks.demoProgress = [] {
        // Until the run gameplay is wired, the demo reports the running clock.
        int t = static_cast<int>(engine::Time::time);
        return t % 10 == 0 ? fmt::format("demo: {} s played", t) : std::string();
    };
    hooks.beforeQuit = [] { Services::Shutdown(); };
    hooks.firstScene = Load::loaderSceneName;
    hooks.startsScript = true;
    // A scene chosen on the command line starts at once, and so does its script.
    hooks.afterStart = [](const engine::AppOptions& options) {
        if (!options.scene.empty()) engine::Automation::Begin();
    };
    return hooks;
}

}  // namespace game
