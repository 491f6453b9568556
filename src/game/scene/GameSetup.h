// The composition root: registers the game's scenes and the hooks the application calls
// at start-up and quit. Everything the game is made of is wired from here.
#pragma once
#include "engine/app/Application.h"

namespace game {

class GameSetup {
public:
    static engine::Application::GameHooks Hooks();
};

}  // namespace game
