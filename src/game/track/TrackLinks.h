// The track's reach into the placement, the ball and the camera, which sit above it: small
// interfaces those parts implement, handed to the track by the scene. Every link may be
// unset or its part gone; the track then does without it.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/Routine.h"
#include "game/core/Link.h"
#include "game/track/SegmentType.h"

namespace game {

// Placement: points per beat, reset for a new road, the routine that puts one segment's
// objects on its unraised points, and removal of the oldest segment's.
class TrackPlacement {
public:
    virtual ~TrackPlacement() = default;
    virtual int IndexAddition() const = 0;
    virtual void SetMeOnFire() = 0;
    virtual engine::Routine PlaceObjects(std::vector<glm::vec3> newPoints, int segment, bool placeObjects) = 0;
    virtual void DeleteLastObjects() = 0;
};

// The ball: its local scale y (its diameter), its placement at a road point with the
// follower's frame and roll, and its shadow's roll rate for a road speed.
class TrackBall {
public:
    virtual ~TrackBall() = default;
    virtual float BallScaleY() const = 0;
    virtual void SetPosAndRot(glm::quat rotation, float angle, glm::vec3 position) = 0;
    virtual void SetShadowSpeed(float speed) = 0;
};

// The camera: the kind, duration and end direction (Euler degrees) of the entered segment.
class TrackCamera {
public:
    virtual ~TrackCamera() = default;
    virtual void SetSegmentType(SegmentType type, float timeForSegment, glm::vec3 destinationAngle) = 0;
};

}  // namespace game
