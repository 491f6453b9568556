// The ball's steering, which the run screens switch off while the game is paused.
#pragma once

namespace game {

class Steering {
public:
    virtual ~Steering() = default;
    virtual bool Published() const = 0;
    virtual void SetCanControl(bool on) = 0;
};

}  // namespace game
