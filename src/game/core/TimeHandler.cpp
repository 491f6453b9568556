/*
 * Scales frame time by a multiplier that moves towards a destination, and sums the result into
 * gameTime. SpeedTime chooses the destination and rate, then Update has Step move the multiplier
 * before adding the scaled delta. A rise waits until a run is playing, while a drop happens at the
 * next Step regardless.
 */
#include "game/core/TimeHandler.h"

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "game/core/Mess.h"

namespace game {

void TimeHandler::Start() {
    instance = this;
    timiMulti = 1.0f;
    speedDestination = 1.0f;
    gameTime = 0.0;
    gameTimeStamp = engine::Time::time;
}

void TimeHandler::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void TimeHandler::Update() {
    Step(engine::Time::deltaTime);
    gameTime += speededDeltaTime;
    gameTimeStamp = engine::Time::time;
}

void TimeHandler::Step(float dt) {
    const bool running = Mess::instance && Mess::instance->isPlaying;
    // The gain grows with the multiplier: at rate 0.05 and multiplier 1.2 it is 0.06 per second.
    // An overshoot is cut back by the next Step.
    if (timiMulti < speedDestination && running) timiMulti += speedAdditionPerUsualSecond * dt * timiMulti;
    else if (timiMulti > speedDestination) timiMulti = speedDestination;
    speededDeltaTime = dt * timiMulti;
}

void TimeHandler::SpeedTime(float destination, float overUsualTime) {
    speedDestination = destination;
    if (overUsualTime > 0.0f) {
        speedAdditionPerUsualSecond = (destination - timiMulti) / overUsualTime;
    } else {
        // No time to ramp over: the next running update lands on the destination.
        speedAdditionPerUsualSecond = 0.0f;
        if (destination > timiMulti) timiMulti = destination;
    }
}

void TimeHandler::Clear() {
    timiMulti = 1.0f;
    speedDestination = 1.0f;
}

void TimeHandler::SetTimeMultiplier(float value) {
    if (MusicPitch* m = music.Get()) m->SetMusicPitch(value);
    timiMulti = value;
    // Refreshes speededDeltaTime for the current frame, leaving gameTime to Update.
    Step(engine::Time::deltaTime);
}

void TimeHandler::Reflect(engine::Reflector& r) {
    r.Field("timiMulti", timiMulti);
    r.Field("speededDeltaTime", speededDeltaTime);
    r.Field("speedDestination", speedDestination);
    r.Field("speedAdditionPerUsualSecond", speedAdditionPerUsualSecond);
}

}  // namespace game
