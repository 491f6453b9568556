// The track's reach into the ball, the camera and the placement, as hooks the scene fills
// in when those parts exist. Every hook may be empty; the track then does without it.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/Routine.h"
#include "game/track/SegmentType.h"

namespace game {

struct TrackLinks {
    // Placement: points per beat (20 when unset), reset for a new road, the routine that
    // puts one segment's objects on its unraised points, and removal of the oldest segment's.
    static inline std::function<int()> indexAddition;
    static inline std::function<void()> setMeOnFire;
    static inline std::function<engine::Routine(std::vector<glm::vec3> newPoints, int startIndex, bool placeObjects)>
        placeObjects;
    static inline std::function<void()> deleteLastObjects;

    // The ball: its local scale y (its diameter, 1 when unset), its placement at a road point
    // with the follower's frame and roll, and its shadow's roll rate for a road speed.
    static inline std::function<float()> ballScaleY;
    static inline std::function<void(glm::quat rotation, float angle, glm::vec3 position)> setPlayerPosAndRot;
    static inline std::function<void(float speed)> setShadowSpeed;

    // The camera: the kind, duration and end direction (Euler degrees) of the entered segment.
    static inline std::function<void(SegmentType type, float timeForSegment, glm::vec3 destinationAngle)>
        setSegmentType;

    static void Reset() {
        indexAddition = {};
        setMeOnFire = {};
        placeObjects = {};
        deleteLastObjects = {};
        ballScaleY = {};
        setPlayerPosAndRot = {};
        setShadowSpeed = {};
        setSegmentType = {};
    }
};

}  // namespace game
