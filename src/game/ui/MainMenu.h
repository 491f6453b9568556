// The song screen's strip: home at (0, 0); it slides 800 aside while a shop or the options are
// open (left for the ball skins and options, right for the coin packs) and back when they close.
#pragma once
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "game/ui/Mover.h"

namespace game {

class MainMenu : public Mover {
    BEATROLL_COMPONENT(MainMenu)
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<MainMenu>(*this); }
    static constexpr float slideDistance = 800.0f;
    static inline MainMenu* instance = nullptr;
    engine::Handle<engine::GameObject> musicSelection;
    engine::Handle<engine::GameObject> options;
    // Where the panel group that follows the menus goes back to once home is reached.
    engine::Handle<engine::Transform> keepInGame;
    // Set by the scene: whether the world screen is shown (the song screen then stays off), and
    // the song screen's switch to its current page.
    std::function<bool()> inWorldScreen;
    std::function<void()> selectCurrentCategory;

    void Start() override;
    void OnDestroy() override;
    void Move(int p) override;
    void ReachedDestination() override;
};

}  // namespace game
