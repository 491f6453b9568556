// The start-up scene's loader: loads the game scene in the background and shows the
// progress on a bar, then goes away.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Image.h"

namespace game {

class Load : public engine::ComponentT<Load> {
    BEATROLL_COMPONENT(Load)
    static constexpr const char* loaderSceneName = "loader";
    std::string sceneName = "game";
    engine::Handle<engine::Image> barFiller;
    std::shared_ptr<engine::AsyncLoad> asyncLoad;

    void Start() override;
    void Reflect(engine::Reflector& r) override;
    engine::Routine LoadMeBitch();

    // Registers the loader scene: a white bar on the sky colour.
    static void Register();
};

}  // namespace game
