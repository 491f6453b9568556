// What the game manager shows at a win: the reward pop and the fireworks.
#pragma once
#include <functional>

namespace game {

class WinPop {
public:
    virtual ~WinPop() = default;
    virtual bool Published() const = 0;
    virtual void Pop() = 0;
    // Ends a pop still showing; its reward is still paid.
    virtual void Cut() = 0;
    // What the pop asks of the run screens: bring in the winning panel, show the world's pictures.
    virtual void JoinScreens(std::function<void()> doWinningIn, std::function<void(bool)> setCameraUI) = 0;
};

class WinFireworks {
public:
    virtual ~WinFireworks() = default;
    virtual bool Published() const = 0;
    virtual void DoMyThing() = 0;
};

}  // namespace game
