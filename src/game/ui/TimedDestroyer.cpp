/*
 * Draws the lifetime once in Start, then destroys the object in the first frame whose summed time
 * exceeds it.
 */
#include "game/ui/TimedDestroyer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"

namespace game {

void TimedDestroyer::Start() { time = engine::Random::Range(times.x, times.y); }

void TimedDestroyer::Update() {
    currTime += engine::Time::deltaTime;
    if (currTime > time) engine::Destroy(gameObject());
}

}  // namespace game
