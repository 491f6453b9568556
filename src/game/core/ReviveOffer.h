// The revive offer after a loss, as the run screens reach it: its panel's animator and its
// seconds countdown (below 0 once it is over).
#pragma once

namespace engine {
class Animator;
}

namespace game {

class ReviveOffer {
public:
    virtual ~ReviveOffer() = default;
    virtual void StartMe() = 0;
    virtual void StartCountdown(float t) = 0;
    virtual float Time() const = 0;
    virtual void SetTime(float t) = 0;
    virtual engine::Animator* Anim() const = 0;
};

}  // namespace game
