// A panel group that follows the menus: while a menu moves it goes over to the menus' canvas
// (keeping where it is on screen) and slides to the origin there; the main menu gives it back
// to the game's side when it is home.
#pragma once
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "game/ui/Mover.h"

namespace game {

class KeepInMenu : public Mover {
    BEATROLL_COMPONENT(KeepInMenu)
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<KeepInMenu>(*this); }
    static inline KeepInMenu* instance = nullptr;
    engine::Handle<engine::Transform> canvas;  // the menus' canvas

    void Start() override;
    void OnDestroy() override;
    void Move(int p) override;
    void ReachedDestination() override { Mover::ReachedDestination(); }
};

}  // namespace game
