// Spins a cover image about its own z axis; the song screen sets the speed from the tempo.
#pragma once
#include "engine/core/Component.h"

namespace game {

class RotatingCover : public engine::ComponentT<RotatingCover> {
    BEATROLL_COMPONENT(RotatingCover)
    float speed = 0.0f;  // degrees per second (negative: clockwise)

    // A 120-bpm song turns its cover 40 degrees a second, clockwise.
    void StartMe(int bpm) { speed = -static_cast<float>(bpm) / 3.0f; }
    void Update() override;
    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
