// Script verbs that stand in for the player's hands and the OS: pointer and keys, app pause,
// resume and quit, screenshots. They feed the same paths as the real window does.
#pragma once
#include <functional>

namespace engine {

class Host;

class AutomationInput {
public:
    // `host` answers `screenshot` (null or headless: the command fails); `quit` ends the run
    // after this frame, as closing the window does.
    static void Register(Host* host, std::function<void()> quit);
};

}  // namespace engine
