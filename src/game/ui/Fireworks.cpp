/*
 * DoMyThing switches the object on and restarts particles, sound and timer; Update then counts up
 * and switches the object off at `duration`. currTime doubles as the running flag: negative means
 * idle.
 */
#include "game/ui/Fireworks.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "game/audio/AudioHandler.h"

namespace game {

void Fireworks::Awake() { instance = this; }

void Fireworks::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Fireworks::DoMyThing() {
    gameObject()->SetActive(true);
    if (engine::ParticleSystem* particles = gameObject()->GetComponentInChildren<engine::ParticleSystem>()) {
        particles->Clear();
        particles->Play();
    }
    currTime = 0.0f;
    // Ends the previous burst's sound routine, so a second call within the 3 seconds does not
    // leave two running.
    StopAllRoutines();
    StartRoutine(AudioHandler::PlayFireworks());
}

void Fireworks::Update() {
    if (currTime < 0.0f) return;
    currTime += engine::Time::deltaTime;
    if (currTime >= duration) {
        currTime = -1.0f;
        gameObject()->SetActive(false);
    }
}

void Fireworks::Reflect(engine::Reflector& r) { r.Field("currTime", currTime); }

}  // namespace game
