/*
 * Builds a two-part camera rig, moves it with the path follower late in each frame and has the
 * terrain update its chunks during play. At start it looks for another camera drawing to the
 * screen and, if there is one, passes the terrain's viewer over and destroys itself.
 */
#include "game/scene/StandInCamera.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Maths.h"
#include "engine/render/Camera.h"
#include "game/core/Mess.h"
#include "game/world/EndlessTerrain.h"

namespace game {

engine::GameObject* StandInCamera::Create(engine::Transform* followerTransform, float tiltDegrees) {
    engine::GameObject* rig = engine::GameObject::Create("CameraRig");
    auto* standIn = rig->AddComponent<StandInCamera>();
    standIn->follower = followerTransform;
    engine::GameObject* cameraObject = engine::GameObject::Create("Main Camera", rig->transform());
    cameraObject->tag = "MainCamera";
    // The tilt sits on the child because the rig's own rotation is overwritten with the follower's
    // in each late update.
    cameraObject->transform()->SetLocalRotation(engine::Maths::Euler(tiltDegrees, 0.0f, 0.0f));
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 2000.0f;
    return rig;
}

void StandInCamera::Start() {
    std::vector<engine::Camera*> cameras;
    engine::Camera::AllCameras(cameras);
    for (engine::Camera* camera : cameras) {
        engine::GameObject* other = camera->gameObject();
        // Cameras drawing into a texture do not replace this one, and the rig's own child must not
        // count as another.
        if (camera->targetTexture || other->transform()->IsChildOf(transform())) continue;
        // The real follow camera is in the scene: it views the terrain from now on.
        if (EndlessTerrain* terrain = EndlessTerrain::instance; terrain && terrain->viewer.Get() == transform())
            terrain->viewer = other->transform();
        engine::Destroy(gameObject());
        return;
    }
}

void StandInCamera::LateUpdate() {
    const engine::Transform* reference = follower.Get();
    if (!reference) return;
    transform()->SetRotation(reference->rotation());
    // An unscaled, unrotated follower at (10, 0, 20) puts the rig at (10, 2.45, 14.75).
    transform()->SetPosition(reference->TransformPoint(offset));
    if (EndlessTerrain* terrain = EndlessTerrain::instance) {
        // Runs after the rig has moved, so a terrain viewed from it works with this frame's
        // position.
        if (Mess::instance && Mess::instance->isPlaying) terrain->UpdateChunks(2, false);
        terrain->useRealPosAndAngle = true;
    }
}

}  // namespace game
