// Base of the five obstacle kinds on the road: started by the placement at a beat point
// and re-synchronised to a new tempo, so each kind stands in a fixed pose when the ball arrives.
#pragma once
#include <glm/glm.hpp>
#include <memory>

#include "engine/core/Component.h"

namespace game {

class Obstacle : public engine::Component {
public:
    virtual void StartMe() {}
    virtual void AdaptToBeat() {}

    // The road point of the obstacle's beat, where the placement put it (world space). The
    // kinds move their roots off it: a spin block turned 11.25° and shifted to a road edge
    // stands up to a tenth of a unit along the road from it.
    glm::vec3 beatPoint{0.0f};

    // The half of the road the obstacle covers when the ball arrives, seen along the road:
    // −1 left, +1 right, 0 the middle. Set by StartMe.
    int arrivalSide = 0;

    // A stretch across the road, road right positive, measured from the road point the
    // obstacle stands on.
    struct Span {
        float lo = 0.0f;
        float hi = 0.0f;
    };
    // What the obstacle blocks across the road when the ball reaches it `timeAhead` game
    // seconds from now, from its own motion; the autoplay bot steers by it. The base covers
    // the arrival side's half up to the centre line.
    virtual Span BlockedSpan(float timeAhead) const;

    // Triangle wave of period 4: 0 at x = 0, 2 at x = 2, back to 0 at x = 4 (any sign of x).
    static float P(float x);
    // Triangle wave in [−1, 1]: +1 at 0, −1 at ±π, period 2π.
    static float T(float phi);
};

// Gives a concrete kind its cloning, as ComponentT does for plain components.
template <class TKind>
class ObstacleT : public Obstacle {
public:
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<TKind>(static_cast<const TKind&>(*this));
    }
};

}  // namespace game
