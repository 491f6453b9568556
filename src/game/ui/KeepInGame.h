// The panel group that stays on the game's canvas: moved to position 0 it re-parents itself
// under that canvas (keeping where it is on screen) and slides to the origin.
#pragma once
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "game/ui/Mover.h"
#include "game/core/ScreenWidgets.h"

namespace game {

class KeepInGame : public Mover, public MenuHolder {
    BEATROLL_COMPONENT(KeepInGame)
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<KeepInGame>(*this); }
    engine::Handle<engine::Transform> canvas;

    void Start() override;
    void Move(int p) override;
    void SetCanvasAsParent() override;
};

}  // namespace game
