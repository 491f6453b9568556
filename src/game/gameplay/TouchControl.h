// Steering: turns the finger's sideways movement into the ball's offset across the road,
// clamped to the road minus a margin, and puts the ball there every physics step.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "game/core/Steering.h"

namespace engine {
class RigidBody;
}

namespace game {

class TouchControl : public engine::ComponentT<TouchControl>, public Steering {
    BEATROLL_COMPONENT(TouchControl)
    static inline TouchControl* instance = nullptr;

    engine::Handle<engine::RigidBody> rb;
    engine::Handle<engine::Transform> follower;  // set in the scene
    glm::vec3 offset{0.0f};
    float roadWidth = 0.0f;
    float mulitplier = 2.4f;
    engine::Touch touch;
    float borderWidth = 0.07f;
    bool canControl = true;
    bool Published() const override { return instance == this; }
    void SetCanControl(bool on) override { canControl = on; }

    void Awake() override;  // published before any part starts the others
    void OnDestroy() override;
    void OnEnable() override;
    void FixedUpdate() override;
    void Reflect(engine::Reflector& r) override;

    // `delta`: the finger's horizontal movement since the last frame, in screen widths.
    void Swipe(float delta);
    // The ball's position from the follower's frame and `offset`.
    void Position();
    // How far across the road the ball may go from the centre line.
    float Limit() const { return roadWidth / 2.0f - borderWidth; }
};

}  // namespace game
