// App pause and resume as the OS reports them (window minimised or focus lost, and back) and
// as scripts ask for them: the one path both take, so a script pauses the game like the player.
#pragma once

namespace engine {

class AppFocus {
public:
    // Pausing cancels every touch and releases every key, pauses the sound device, then runs
    // every component's OnApplicationPause(true); resuming runs OnApplicationPause(false). While
    // paused the frame loop lets no time pass. A repeated state is ignored, so components see
    // each change once.
    static void SetPaused(bool paused);
    static bool paused();
    static void Reset();
};

}  // namespace engine
