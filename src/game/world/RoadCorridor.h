// The band of ground the road runs over, kept clear of plants: the plan-view curve of every
// live road segment and the half-width of the band around it. A plant is in the way when its
// trunk lies within the half-width plus its canopy's reach of some live curve.
#pragma once
#include <deque>
#include <glm/glm.hpp>
#include <vector>

namespace engine {
class GameObject;
}

namespace game {

class RoadCorridor {
public:
    // Half the band's width, set by the road builder (its collider's half-width).
    static inline float halfWidth = 1.092f;

    // Appends a segment's curve (world points in order); its plants are not touched here.
    static void AddSegment(const std::vector<glm::vec3>& curve);
    // Forgets the oldest segment.
    static void RemoveFirst();
    static void Clear();
    static int SegmentCount() { return static_cast<int>(segments.size()); }

    // Whether a plant standing at `trunk` whose canopy reaches `reach` from it (in plan)
    // overlaps the band of any live segment.
    static bool Blocks(glm::vec3 trunk, float reach);
    // The plan distance from a trunk to its canopy's farthest edge, for a plant (or template)
    // of this turn and scale; `growth` covers size changes still to come.
    static float PlantReach(const engine::GameObject& plant, float growth = 1.0f);
    // Destroys the live plants (objects tagged "Vegetation") in the band of the newest segment;
    // returns how many went.
    static int ClearPlantsAlongNewest();

private:
    struct Segment {
        std::vector<glm::vec2> curve;  // plan points, x and z
        glm::vec2 lo{0.0f}, hi{0.0f};  // their bounds
    };
    static bool Near(const Segment& s, glm::vec2 p, float distance);
    static inline std::deque<Segment> segments;
};

}  // namespace game
