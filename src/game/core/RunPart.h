// The parts the game manager starts and resets with every run, in its fixed order, and what
// else it asks of each: the terrain takes the current world, the path creator lays the first
// road, the ball falls off at a win beside the obstacle nearest to it.
#pragma once
#include <glm/glm.hpp>

namespace engine {
class GameObject;
}

namespace game {

struct Data;

class RunPart {
public:
    virtual ~RunPart() = default;
    // True once the part is the one the game reaches (its `instance`); a part the manager
    // finds on an object of its own is reached whenever it is there.
    virtual bool Published() const { return true; }
    virtual void StartMe() = 0;
    virtual void Clear() = 0;
};

// The terrain: it hands the world's records to its map generator and the vegetation.
class RunTerrain : public RunPart {
public:
    virtual void TakeWorld(const Data& world) = 0;
    virtual void InitializeTerrain() = 0;
    virtual void StartGenerating() = 0;
};

// The path creator on the manager's copy of the path template.
class PathMaker : public RunPart {
public:
    virtual void CreatePath() = 0;
};

// The road mesh builder on the same copy.
class RoadMaker : public RunPart {};

class RunPlacement : public RunPart {
public:
    // The placed obstacle nearest to `position`, or null.
    virtual engine::GameObject* NearestObject(glm::vec3 position) const = 0;
};

// The ball, as the manager and the run screens reach it.
class RunBall : public RunPart {
public:
    // The current song's best score, which the ball raises and the world screen shows.
    static inline int highscore = 0;

    virtual void FreeFall() = 0;
    virtual glm::vec3 BallPosition() const = 0;
    // The obstacle a continue removes.
    virtual void SetCriticalObstacle(engine::GameObject* obstacle) = 0;
    virtual bool IsRolling() const = 0;
    // From the revive's start until the ball is back on the road.
    virtual bool IsReviving() const = 0;
    virtual void Revive(int i) = 0;
    // The run's score back to 0, on the ball and its text.
    virtual void ResetScore() = 0;
    virtual void SetColliderEnabled(bool on) = 0;
};

}  // namespace game
