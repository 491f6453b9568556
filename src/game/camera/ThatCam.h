// The follow camera: rides in the path follower's frame at a fixed offset, shifted toward
// the ball by a share of its offset, shaken briefly on a hit, gliding back during a revive.
#pragma once
#include <deque>
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"
#include "game/track/SegmentType.h"
#include "game/track/TrackLinks.h"
#include "game/core/RunPart.h"

namespace game {

class ThatCam : public engine::ComponentT<ThatCam>, public TrackCamera, public RunPart {
    BEATROLL_COMPONENT(ThatCam)
    static inline ThatCam* instance = nullptr;
    static constexpr float shakeHold = 0.03f;

    // Set in the scene.
    engine::Handle<engine::Transform> follower;
    engine::Handle<engine::Transform> player;
    glm::vec3 offset{0.0f, 0.35f, -0.75f};  // in units of Mess::scale until StartMe

    float playerWeight = 0.5f;
    float gap = 0.0f;
    glm::vec3 playerOffset{0.0f};
    SegmentType currSegmentType = SegmentType::normal;
    bool isReviving = false;
    float currRevivalTime = 0.0f;
    float startOffset = 0.0f;
    engine::Handle<engine::Transform> referenceTransform;
    std::deque<glm::vec3> shakingOffsets;
    glm::vec3 shakingOffset{0.0f};
    float maxShakingTime = shakeHold;
    float shakingTime = shakeHold;

    int ExecutionOrder() const override { return 50; }
    void Awake() override;  // published before any part starts the others
    void OnDestroy() override;
    void LateUpdate() override;
    void Reflect(engine::Reflector& r) override;

    bool Published() const override { return instance == this; }
    void StartMe() override;
    void Clear() override;
    void SetSegmentType(SegmentType type, float timeForSegment, glm::vec3 destinationAngle) override;
    void ScreenShake(float time, float intensity);
    void Revive();
    void RevivalCompleted();
    static float MulitplierCurve(float t) { return (t - 1.0f) * (t - 1.0f); }
    // One placement with this engine frame time.
    void Follow(float dt);

private:
    bool started = false;  // StartMe ran: offset is in world units
};

class ThatCamRotate : public engine::ComponentT<ThatCamRotate> {
    BEATROLL_COMPONENT(ThatCamRotate)
    glm::vec3 offRot{0.0f};  // degrees, set in the scene
    void Start() override;
};

}  // namespace game
