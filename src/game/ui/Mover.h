// Slides its object's local position to a destination with a smooth step over animTime,
// then calls its arrival step. Panels take position numbers: 0 home, 1 skins, 2 options, 3 packs.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace game {

class Mover : public engine::ComponentT<Mover> {
    BEATROLL_COMPONENT(Mover)
    float animTime = 0.3f;
    glm::vec2 startPos{0.0f};
    glm::vec2 destPos{0.0f};
    float currT = -1.0f;
    float pos = 0.0f;

    void Start() override;
    void Update() override;
    virtual void Move(int p);
    virtual void ReachedDestination();
    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
