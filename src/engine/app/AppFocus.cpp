/*
 * Holds the app's one pause flag and passes each change on to input, audio and component
 * callbacks, in that order; resetting clears the flag without notifying them.
 */
#include "engine/app/AppFocus.h"

#include "engine/audio/Audio.h"
#include "engine/core/Lifecycle.h"
#include "engine/input/Input.h"

namespace engine {
namespace {
bool isPaused = false;
}

void AppFocus::SetPaused(bool paused) {
    if (paused == isPaused) return;
    // Stored before the calls below, so a callback that asks for the same state again returns at
    // once.
    isPaused = paused;
    if (paused) Input::PushCancelAll();
    Audio::SetPaused(paused);
    Lifecycle::ApplicationPause(paused);
}

bool AppFocus::paused() { return isPaused; }

void AppFocus::Reset() { isPaused = false; }

}  // namespace engine
