// Installs the platform services the game runs with (saved progress, analytics, the ad network,
// the web browser and device facts) and hands them to Services, where game code reaches them.
#pragma once
#include "engine/app/Application.h"
#include "game/core/Services.h"

namespace game {

class ServiceSetup {
public:
    // Real services under the options' data dir: the store file, the analytics log, the
    // simulated ad network with the chosen fill; headless runs record browser opens instead.
    // The data folder is taken first: when another game holds it, nothing is installed and the
    // exit code for that is returned (0 otherwise). What the store found is posted for the player.
    static int Install(const engine::AppOptions& options);
    static constexpr int folderInUseExitCode = 3;
    // Memory-only doubles for tests: nothing touches the disk or the desktop.
    static void InstallForTests();
    static void Shutdown();
};

}  // namespace game
