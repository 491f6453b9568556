// The ball: follows the path follower's frame while rolling, scores half a point per beat,
// raises the song's highscore, collects coins and gems, falls when it hits an obstacle, and
// flies back onto the road on a paid revive.
//
// Sections: start and reset · the per-frame step · contacts · fall and revive.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "game/core/Mess.h"
#include "game/track/TrackLinks.h"
#include "game/core/RunPart.h"

namespace engine {
class RigidBody;
class SphereCollider;
}  // namespace engine

namespace game {

class ScoreText;
class PlayerShadow;
class PathFollow;

class Player : public engine::ComponentT<Player>, public TrackBall, public RunBall {
    BEATROLL_COMPONENT(Player)
    static inline Player* instance = nullptr;
    static constexpr float minScoreForRevive = 10.0f;

    // Set in the scene.
    engine::Handle<ScoreText> scoreText;
    engine::Handle<PlayerShadow> shadow;
    engine::Handle<engine::Transform> follower;
    engine::Handle<engine::SphereCollider> coll;

    bool isRolling = false;
    float score = 0.0f;
    int scoreInt = 0;
    float scoreMultiplier = 0.5f;
    bool isReviving = false;
    float revivalTime = Mess::reviveSeconds;
    float averageRevivalSpeed = 0.0f;
    float currRevivalTime = 0.0f;
    glm::vec3 destinationPos{0.0f};
    glm::quat destinationRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat initialRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 direction{0.0f};
    engine::Handle<engine::GameObject> criticalObstacle;
    bool canRevive = true;
    engine::Handle<engine::RigidBody> rb;
    engine::Handle<PathFollow> follow;

    void Awake() override;  // published before any part starts the others
    void OnDestroy() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider* other) override;
    void Reflect(engine::Reflector& r) override;

    bool Published() const override { return instance == this; }
    void StartMe() override;
    float BallScaleY() const override { return transform()->localScale().y; }
    void SetPosAndRot(glm::quat rotation, float angle, glm::vec3 position) override;
    void SetShadowSpeed(float speed) override;
    void Clear() override;
    void FreeFall() override;
    glm::vec3 BallPosition() const override;
    void SetCriticalObstacle(engine::GameObject* obstacle) override { criticalObstacle = obstacle; }
    void Revive(int i) override;
    bool IsRolling() const override { return isRolling; }
    bool IsReviving() const override { return isReviving; }
    void ResetScore() override;
    void SetColliderEnabled(bool on) override;
    void RevivalCompleted();
    // The obstacle hit: fall, shake, and end the run (with a revive offer at most once).
    void HitObstacle(engine::GameObject* obstacle);
    // A coin or gem taken: count it by its tag and burst it.
    void Collect(engine::GameObject* collectible);
    // The per-frame step with an explicit scaled and engine frame time (tests).
    void Step(float speededDelta, float frameDelta);
};

}  // namespace game
