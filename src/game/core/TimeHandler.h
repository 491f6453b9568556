// The game time multiplier: how much faster than real time a run goes (1 normally,
// rising per endless loop). Publishes the scaled frame time every motion of a run reads.
#pragma once
#include "engine/core/Component.h"
#include "game/core/Link.h"
#include "game/core/MusicPitch.h"

namespace game {

class TimeHandler : public engine::ComponentT<TimeHandler> {
    BEATROLL_COMPONENT(TimeHandler)

    static inline TimeHandler* instance = nullptr;
    // Frame time of the latest update × the multiplier.
    static inline float speededDeltaTime = 0.0f;

    float speedDestination = 1.0f;
    float speedAdditionPerUsualSecond = 0.0f;
    Link<MusicPitch> music;  // set in the scene

    int ExecutionOrder() const override { return -90; }
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(engine::Reflector& r) override;

    // Ramps the multiplier to `destination` over about `overUsualTime` seconds of frame time.
    void SpeedTime(float destination, float overUsualTime);
    void Clear();

    float TimeMultiplier() const { return timiMulti; }
    // Ends a speed-up's ramp on its destination (it may stop a frame short or past it), so the
    // loop that starts now plays the music at the pitch the game runs at.
    void SettleSpeed() { timiMulti = speedDestination; }
    // Sets the multiplier and the music's pitch to it, and updates at once.
    void SetTimeMultiplier(float value);

    // One update with this frame time (the per-frame update passes the engine's).
    void Step(float dt);
    // The game time the frames have counted (their scaled frame times summed) by `engineTime`,
    // at or after the latest update, the multiplier carried on past it: what a fixed step has
    // to cover when the multiplier changed since the step before.
    double GameTimeAt(double engineTime) const { return gameTime + (engineTime - gameTimeStamp) * timiMulti; }

private:
    float timiMulti = 1.0f;
    double gameTime = 0.0;       // the scaled frame times summed, up to the latest update
    double gameTimeStamp = 0.0;  // the engine time of that update
};

}  // namespace game
