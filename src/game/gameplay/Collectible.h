// A coin or gem on the road: floats above its beat point and, when the ball takes it,
// bursts into 16 shards thrown up and forward with the ball's speed, then goes.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace game {

class Collectible : public engine::ComponentT<Collectible> {
    BEATROLL_COMPONENT(Collectible)
    static constexpr int shardCount = 16;

    // Set on the template.
    glm::vec3 originalSize{1.0f};
    engine::Handle<engine::GameObject> shatterPref;  // one shard, with a rigid body
    float sizeMultiplier = 1.0f;

    float shatterSize = 1.0f;

    void StartMe();
    void Explode(float speed);
    void CreateShatter(float angelXZ, float angleY, float speed);
    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
