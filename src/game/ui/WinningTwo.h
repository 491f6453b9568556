// The win reward pop: shows the reward in coins over the world, plays the treasure sound
// and pays at moments of its animation, then hides itself and brings in the winning panel.
#pragma once
#include <functional>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"
#include "game/core/WinEffects.h"

namespace game {

class WinningTwo : public engine::ComponentT<WinningTwo>, public WinPop {
    BEATROLL_COMPONENT(WinningTwo)
    static inline WinningTwo* instance = nullptr;

    engine::Handle<engine::Text> text;
    engine::Handle<engine::GameObject> otherObj;  // shown and hidden with the pop
    int amount = 10;
    // The pop's animation; Sound, Charge and Disable are its events.
    engine::Handle<engine::Animator> anim;
    // The run screens' UI camera and winning panel; empty until they join.
    std::function<void(bool)> setCameraUI;
    std::function<void()> doWinningIn;

    void Awake() override;  // published before any part starts the others
    void Start() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    // Names the animation events for the animators (once per program).
    static void RegisterEvents();
    bool Published() const override { return instance == this; }
    void Pop() override;
    void Sound();
    void Charge();
    void Disable();
    // Leaving the win early (home, restart): the pop goes without bringing in the winning
    // panel, and a reward not yet paid is paid now.
    void Cut() override;
    void JoinScreens(std::function<void()> winningIn, std::function<void(bool)> cameraUI) override {
        doWinningIn = std::move(winningIn);
        setCameraUI = std::move(cameraUI);
    }

private:
    bool charged = false;
    int coinsAtPop = 0;  // the coin balance when the pop came up
};

}  // namespace game
