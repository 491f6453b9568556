// What the game manager asks of the menus when a run is reset or won.
#pragma once

namespace game {

class ResettableMenu {
public:
    virtual ~ResettableMenu() = default;
    virtual bool Published() const = 0;
    virtual void Clear() = 0;
};

// The song screen also marks the songs won.
class SongMenu : public ResettableMenu {
public:
    virtual void SetTicks() = 0;
};

}  // namespace game
