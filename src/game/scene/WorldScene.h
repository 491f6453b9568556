// The world's part of the game scene: loads and checks the shipped worlds with their plant
// templates, and puts the terrain generators and the vegetation into the scene.
#pragma once
#include <vector>

#include "engine/app/Application.h"
#include "game/data/Data.h"

namespace game {

class Mess;

class WorldScene {
public:
    // Reads and checks assets/worlds.json and builds every world's plant templates; on bad
    // data prints one line and returns 2 (the start stops).
    static int LoadAssets(const engine::AppOptions& options);
    // The loaded worlds (tests may set their own).
    static std::vector<Data>& Worlds();
    // Adds the map generator and the endless terrain to the manager's own object, makes the
    // vegetation handler and hands the manager its worlds; registers the chunk and plant counts.
    static void Build(Mess& mess);
};

}  // namespace game
