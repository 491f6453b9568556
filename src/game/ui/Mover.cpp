/*
 * Move records the present position and sets currT to 0; Update advances currT to 1 and then calls
 * ReachedDestination. A negative currT means at rest. Move does not set destPos, so subclasses or
 * callers must.
 */
#include "game/ui/Mover.h"

#include "engine/core/Maths.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

void Mover::Start() { currT = -1.0f; }

void Mover::Update() {
    if (currT < 0.0f) return;
    currT += engine::Time::deltaTime / animTime;
    transform()->SetLocalPosition({engine::Maths::SmoothStep(startPos.x, destPos.x, currT),
                                   engine::Maths::SmoothStep(startPos.y, destPos.y, currT), 0.0f});
    if (currT >= 1.0f) ReachedDestination();
}

void Mover::Move(int p) {
    glm::vec3 lp = transform()->localPosition();
    startPos = {lp.x, lp.y};
    currT = 0.0f;
    pos = static_cast<float>(p);
}

// Overrides need to call this: without the -1, Update would announce the arrival again every
// frame.
void Mover::ReachedDestination() { currT = -1.0f; }

void Mover::Reflect(engine::Reflector& r) {
    r.Field("animTime", animTime);
    r.Field("destPos", destPos);
    r.Field("currT", currT);
    r.Field("pos", pos);
}

}  // namespace game
