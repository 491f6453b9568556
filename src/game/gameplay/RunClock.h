// The two clocks every run motion reads: the game time multiplier's scaled frame time and
// the beat clock's beats per second, with safe stand-ins when those parts are missing.
#pragma once
#include "engine/core/Time.h"
#include "game/audio/AudioHandler.h"
#include "game/core/Mess.h"
#include "game/core/TimeHandler.h"

namespace game {

struct RunClock {
    static constexpr float defaultBeat = 2.0f;

    // Frame time × game time multiplier (the engine's frame time without a time handler).
    static float Delta() { return TimeHandler::instance ? TimeHandler::speededDeltaTime : engine::Time::deltaTime; }
    static float Beat() { return AudioHandler::instance ? AudioHandler::instance->beat : defaultBeat; }
    // A run is in progress and not paused: the moving obstacles advance only then.
    static bool Running() {
        const Mess* mess = Mess::instance;
        return mess && mess->isPlaying && !mess->isPaused;
    }
};

}  // namespace game
