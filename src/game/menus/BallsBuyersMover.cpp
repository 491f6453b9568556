/*
 * Slides the shop panel between home and its two open positions. Move picks the destination and
 * Update advances the slide on unscaled time until ReachedDestination. A slide starts from
 * wherever the panel is, so a new Move can redirect one under way.
 */
#include "game/menus/BallsBuyersMover.h"

#include <algorithm>

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

namespace game {

void BallsBuyersMover::Start() {
    instance = this;
    firstMove = true;
    gameObject()->SetActive(false);
}

void BallsBuyersMover::OnDestroy() {
    if (instance == this) instance = nullptr;
}

// Any position other than 1 or 3 heads for the centre.
void BallsBuyersMover::Move(int pos) {
    gameObject()->SetActive(true);
    position = pos;
    startPos = glm::vec2(transform()->localPosition());
    t = 0.0f;
    moving = true;
    if (pos == 3) {
        destination = {slideDistance, 0.0f};
        if (buyCoinsMenu) buyCoinsMenu->SetActive(true);
    } else if (pos == 1) {
        destination = {-slideDistance, 0.0f};
        firstMove = false;
        if (ballsMenu) ballsMenu->SetActive(true);
    } else {
        destination = {0.0f, 0.0f};
    }
    if (pos > 0) Step(engine::Time::unscaledDeltaTime);
}

void BallsBuyersMover::Step(float dt) {
    // The floor prevents division by zero, and the cap makes the last step land exactly on the
    // destination.
    t = std::min(1.0f, t + dt / std::max(slideTime, 1e-4f));
    // Eases both ends: t = 0.25 gives u of about 0.16.
    const float u = t * t * (3 - 2 * t);
    const glm::vec2 p = startPos + (destination - startPos) * u;
    transform()->SetLocalPosition({p.x, p.y, 0});
    if (t >= 1.0f) {
        moving = false;
        ReachedDestination();
    }
}

void BallsBuyersMover::Update() {
    if (moving) Step(engine::Time::unscaledDeltaTime);
}

// Only position 0 hides things, and only after the slide has finished.
void BallsBuyersMover::ReachedDestination() {
    if (position != 0) return;
    gameObject()->SetActive(false);
    if (ballsMenu) ballsMenu->SetActive(false);
    if (buyCoinsMenu) buyCoinsMenu->SetActive(false);
}

void BallsBuyersMover::Reflect(engine::Reflector& r) {
    r.Field("firstMove", firstMove);
    r.Field("position", position);
    r.Field("moving", moving);
    r.Ref("ballsMenu", ballsMenu);
    r.Ref("buyCoinsMenu", buyCoinsMenu);
}

}  // namespace game
