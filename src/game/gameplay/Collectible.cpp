/*
 * Sizes and lifts a pickup, then replaces it with flying shards when it is taken. StartMe must run
 * before Explode, since it derives the shard scale from the pickup's final size.
 */
#include "game/gameplay/Collectible.h"

#include <cmath>
#include <numbers>

#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/physics/RigidBody.h"
#include "game/core/Mess.h"

namespace game {

void Collectible::StartMe() {
    engine::Transform* t = transform();
    // Multiplies the current scale, so a second call would shrink or grow the object again.
    t->SetLocalScale(t->localScale() * (Mess::scale * 0.004f * sizeMultiplier));
    shatterSize = t->localScale().z / 2.5f;
    // The lift is in local units, so it follows the scale just set: an originalSize.y of 2 raises
    // it by 2 scaled units.
    t->SetPosition(t->TransformPoint({0.0f, 1.0f + 0.5f * originalSize.y, 0.0f}));
}

void Collectible::Explode(float speed) {
    constexpr float pi = std::numbers::pi_v<float>;
    for (int k = 0; k < shardCount; ++k) {
        const float a = engine::Random::Range(0.0f, 2.0f * pi);
        // Elevation stays between 22.5 and 67.5 degrees, so every shard gets both upward and
        // sideways push.
        const float b = engine::Random::Range(pi / 8.0f, 3.0f * pi / 8.0f);
        CreateShatter(a, b, speed);
    }
    // Comes last because each shard copies its position and rotation from this object.
    engine::Destroy(gameObject());
}

void Collectible::CreateShatter(float angelXZ, float angleY, float speed) {
    const engine::GameObject* original = shatterPref.Get();
    if (!original) return;
    engine::Transform* t = transform();
    engine::GameObject* shard = engine::Instantiate(original, t->position(), t->rotation());
    engine::Transform* st = shard->transform();
    st->SetLocalScale(st->localScale() * shatterSize);
    const float r1 = engine::Random::Range(0.003f, 0.005f);
    const float r2 = engine::Random::Range(0.014f, 0.023f);
    const float r3 = engine::Random::Range(0.003f, 0.005f);
    const float a = angelXZ, b = angleY;
    // The vertical factor is several times the horizontal ones, and a speed of 3 adds 0.01 along
    // local z.
    const glm::vec3 force = glm::vec3(std::cos(a) * std::cos(b) * r1, std::sin(b) * r2, std::sin(a) * std::cos(b) * r3) +
                            glm::vec3(0.0f, 0.0f, 1.0f) * (0.005f * speed / 1.5f);
    engine::RigidBody* body = shard->GetComponent<engine::RigidBody>();
    if (body) body->AddRelativeForce(force);
    const float sx = t->localScale().x;
    // Must precede the random rotation: the shard still has the pickup's orientation, so the shift
    // goes along the pickup's forward axis. A zero x scale gives no shift instead of a division by
    // zero.
    st->SetPosition(st->TransformPoint({0.0f, 0.0f, sx != 0.0f ? 0.04f * Mess::scale / sx : 0.0f}));
    st->SetRotation(engine::Random::RotationUniform());
    const glm::vec3 u(engine::Random::Value(), engine::Random::Value(), engine::Random::Value());
    if (body) body->AddTorque(u * 5000.0f);
}

void Collectible::Reflect(engine::Reflector& r) {
    r.Field("sizeMultiplier", sizeMultiplier);
    r.Field("shatterSize", shatterSize);
}

}  // namespace game
