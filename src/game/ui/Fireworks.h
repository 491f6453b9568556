// The win's particle burst with three firework sounds; hides itself after 3 seconds.
// A second burst during one restarts the timer and the particles.
#pragma once
#include "engine/core/Component.h"
#include "game/core/WinEffects.h"

namespace game {

class Fireworks : public engine::ComponentT<Fireworks>, public WinFireworks {
    BEATROLL_COMPONENT(Fireworks)
    static inline Fireworks* instance = nullptr;
    static constexpr float duration = 3.0f;

    float currTime = -1.0f;

    void Awake() override;  // published before any part starts the others
    void OnDestroy() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    bool Published() const override { return instance == this; }
    void DoMyThing() override;
};

}  // namespace game
