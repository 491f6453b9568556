// What the menus ask of the run screens: opening the world screen for a song, whether it is
// shown, and closing the ball skin panel through them so they know it is shut.
#pragma once
#include <string>

namespace game {

class RunScreens {
public:
    virtual ~RunScreens() = default;
    virtual void OpenWorldScreen(const std::string& songName) = 0;
    virtual bool InWorldScreen() const = 0;
    virtual void CloseCharactersPanel() = 0;
};

}  // namespace game
