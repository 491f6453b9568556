/*
 * Places the camera in LateUpdate, and once more at the moment a shake begins. Follow adds up
 * three offsets in the follower's local space: the scene offset that StartMe has scaled, the
 * player offset and the current shake. The player offset comes from the ball during play and from
 * a glide started by Revive otherwise. ScreenShake only fills a queue, which Follow drains one
 * entry at a time.
 */
#include "game/camera/ThatCam.h"

#include <cmath>

#include "engine/core/Maths.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "game/core/Mess.h"
#include "game/track/PathFollow.h"
#include "game/world/EndlessTerrain.h"

namespace game {

void ThatCam::Awake() { instance = this; }

void ThatCam::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void ThatCam::StartMe() {
    playerWeight = 0.5f;
    // Proportional to the path speed: a speed of 5 gives 0.1. Without a path follower there is no
    // gap.
    gap = PathFollow::instance ? PathFollow::instance->speed / 50.0f : 0.0f;
    // Scaled once: a second start-up must not scale the offset again.
    if (!started) offset *= Mess::scale;
    started = true;
    shakingOffsets.clear();
    maxShakingTime = shakingTime = shakeHold;
    shakingOffset = glm::vec3(0.0f);
}

// Leaves the scaled offset and isReviving as they are.
void ThatCam::Clear() {
    shakingOffsets.clear();
    shakingTime = maxShakingTime;
    shakingOffset = glm::vec3(0.0f);
    playerOffset = glm::vec3(0.0f);
}

void ThatCam::SetSegmentType(SegmentType type, float /*timeForSegment*/, glm::vec3 /*destinationAngle*/) {
    currSegmentType = type;
}

void ThatCam::LateUpdate() { Follow(engine::Time::deltaTime); }

void ThatCam::Follow(float dt) {
    referenceTransform = follower;
    engine::Transform* reference = referenceTransform.Get();
    // Without a follower the shake and revive timers stand still too.
    if (!reference) return;
    const Mess* mess = Mess::instance;
    const bool playing = mess && mess->isPlaying;
    if (playing) {
        const glm::vec3 ball = player ? reference->InverseTransformPoint(player->position()) : glm::vec3(0.0f);
        // With gap 0.1, weight 0.5 and the ball at local (0.4, 0, 0) this gives (0.2, 0, 0.05).
        playerOffset = (glm::vec3(0.0f, 0.0f, gap) + ball) * playerWeight;
    } else if (isReviving) {
        currRevivalTime += dt;
        const float total = mess ? mess->revivingTime : Mess::reviveSeconds;
        // Only x glides; y and z are zero from the first step. A total of zero ends the glide at
        // once.
        playerOffset = glm::vec3(engine::Maths::Lerp(startOffset, 0.0f, total > 0.0f ? currRevivalTime / total : 1.0f), 0.0f, 0.0f);
    }
    transform()->SetRotation(reference->rotation());
    if (shakingTime > 0.0f) shakingTime -= dt;
    // A call takes at most one offset, however long the frame. When the queue is empty the last
    // offset stays in force, so a shake has to end on zero.
    if (shakingTime <= 0.0f && !shakingOffsets.empty()) {
        shakingTime = maxShakingTime;
        shakingOffset = shakingOffsets.front();
        shakingOffsets.pop_front();
    }
    transform()->SetPosition(reference->TransformPoint(offset + playerOffset + shakingOffset));
    if (EndlessTerrain* terrain = EndlessTerrain::instance) {
        if (playing) terrain->UpdateChunks(2, false);
        if (!terrain->useRealPosAndAngle) terrain->useRealPosAndAngle = true;
    }
}

void ThatCam::ScreenShake(float time, float intensity) {
    // An expired timer lets the Follow call below take the next queued offset at once.
    shakingTime = 0.0f;
    const int count = static_cast<int>(std::nearbyint(time / maxShakingTime));  // halves to even
    // A time of 0.3 with a hold of 0.03 queues 11 offsets: full strength first, a quarter at the
    // middle, zero at the last.
    for (int i = 0; i <= count; ++i) {
        const float phi = engine::Random::Range(0.0f, 6.2831855f);
        const float fraction = count > 0 ? static_cast<float>(i) / static_cast<float>(count) : 1.0f;
        shakingOffsets.push_back(glm::vec3(std::cos(phi), std::sin(phi), 0.0f) * Mess::scale * MulitplierCurve(fraction) *
                                 intensity * 0.1f);
    }
    Follow(engine::Time::deltaTime);
}

void ThatCam::Revive() {
    currRevivalTime = 0.0f;
    isReviving = true;
    startOffset = playerOffset.x;
}

void ThatCam::RevivalCompleted() {
    isReviving = false;
    playerOffset = glm::vec3(0.0f);
}

void ThatCam::Reflect(engine::Reflector& r) {
    r.Field("offset", offset);
    r.Field("playerWeight", playerWeight);
    r.Field("gap", gap);
    r.Field("playerOffset", playerOffset);
    r.Field("isReviving", isReviving);
    r.Field("shakingOffset", shakingOffset);
    r.Field("shakingTime", shakingTime);
    r.Field("pendingShakes", static_cast<int>(shakingOffsets.size()));
}

void ThatCamRotate::Start() { transform()->SetLocalRotation(engine::Maths::Euler(offRot)); }

}  // namespace game
