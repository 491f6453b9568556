// Whether the run's pointer (a finger, the mouse or the script driver) holds the screen.
#pragma once

namespace game {

class PointerHold {
public:
    virtual ~PointerHold() = default;
    virtual bool Held() const = 0;
};

}  // namespace game
