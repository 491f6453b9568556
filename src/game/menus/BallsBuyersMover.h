// The sliding panel that holds the ball skin and coin pack shops: slides in from the left
// for ball skins (position 1) or from the right for coin packs (3), and hides both at home.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace game {

class BallsBuyersMover : public engine::ComponentT<BallsBuyersMover> {
    BEATROLL_COMPONENT(BallsBuyersMover)
    static inline BallsBuyersMover* instance = nullptr;
    static constexpr float slideDistance = 800.0f;

    engine::Handle<engine::GameObject> ballsMenu;
    engine::Handle<engine::GameObject> buyCoinsMenu;
    bool firstMove = true;
    float slideTime = 0.3f;  // seconds, eased
    int position = 0;
    bool moving = false;
    glm::vec2 startPos{0.0f}, destination{0.0f};
    float t = 0.0f;

    int ExecutionOrder() const override { return -30; }  // the shops start before their panel hides them
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    void Move(int pos);
    void ReachedDestination();

private:
    void Step(float dt);
};

}  // namespace game
