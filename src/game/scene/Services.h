// The platform services the game runs with: saved progress, analytics, the ad network, the
// web browser and device facts. The composition root installs them; game code reaches them here.
#pragma once
#include <memory>

#include "engine/app/Application.h"
#include "platform/AdsSdk.h"
#include "platform/Analytics.h"
#include "platform/DeviceInfo.h"
#include "platform/KeyValueStore.h"
#include "platform/MemoryAnalytics.h"
#include "platform/SimulatedAds.h"
#include "platform/WebBrowser.h"

namespace game {

class Services {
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

    static platform::KeyValueStore& Store();
    static platform::Analytics& Analytics();
    // Every event sent since launch, in order (also what the state tree shows).
    static const platform::MemoryAnalytics& Sent();
    static platform::SimulatedAds& Ads();
    static platform::WebBrowser& Browser();
    static platform::DeviceInfo& Device();
};

}  // namespace game
