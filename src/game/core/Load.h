// The start-up scene's loader: waits for work the scene needs first (the soundtrack's
// rendering), loads the game scene in the background, shows both on a bar with a line saying
// what it waits for, then goes away.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

class Load : public engine::ComponentT<Load> {
    BEATROLL_COMPONENT(Load)
    static constexpr const char* loaderSceneName = "loader";
    std::string sceneName = "game";
    engine::Handle<engine::Image> barFiller;
    engine::Handle<engine::Text> statusLine;
    std::shared_ptr<engine::AsyncLoad> asyncLoad;
    // Polled each frame before the load starts: true once ready, with its progress 0 … 1 and
    // what it waits for.
    using Prepare = std::function<bool(float& progress, std::string& status)>;
    Prepare prepare;
    // Called as the loaded scene becomes the active one.
    std::function<void()> loaded;
    // The share of the bar that the preparation fills.
    static constexpr float prepareShare = 0.8f;
    // The bar shows this much from the first frame, so the start of the work is seen at once.
    static constexpr float startFill = 0.03f;
    std::string status;  // the line under the bar

    void Start() override;
    void Reflect(engine::Reflector& r) override;
    engine::Routine LoadMeBitch();

    // Registers the loader scene: a white bar on the sky colour.
    static void Register(Prepare prepare = {}, std::function<void()> loaded = {});
};

}  // namespace game
