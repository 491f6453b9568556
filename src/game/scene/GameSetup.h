// The composition root: registers the game's scenes and the hooks the application calls
// at start-up and quit. Everything the game is made of is wired from here.
#pragma once
#include "engine/app/Application.h"

namespace game {

class GameSetup {
public:
    // The shapes the game's portrait screen takes (width / height): from the tallest phone the
    // device models know (9 : 19.5) to a tablet (3 : 4); a window of another shape gets bands.
    static constexpr float tallestAspect = 9.0f / 19.5f;
    static constexpr float widestAspect = 3.0f / 4.0f;

    static engine::Application::GameHooks Hooks();
};

}  // namespace game
