// The track's part of the game scene: the path template (road mesh, path creator, road
// builder) with its pillar, collider and reference-piece templates, and the path follower.
#pragma once
#include <vector>

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace game {

class Mess;

class TrackScene {
public:
    // The road rim's colour (RGB) until a world paints it; the road itself is light.
    static constexpr unsigned char rimColor[3] = {255, 112, 67};

    // Makes the templates, hands the manager its path template and makes the follower on
    // layer "PlayerPath"; registers the pillar count. Returns the follower's object.
    static engine::GameObject* Build(Mess& mess);

    // For the run screens, once the manager has started (the road builder lives on the
    // manager's copy of the path template): the track components a run enables, and those
    // whose routines are stopped before every transition. Missing ones are left out.
    static std::vector<engine::Component*> ComponentsToEnable();
    static std::vector<engine::Component*> ScriptsWithCoroutinesToStop();
};

}  // namespace game
