// What the menus need of the run screens, as hooks the screens fill in when they start:
// opening the world screen, whether it is shown, and closing the ball skin and options panels.
#pragma once
#include <functional>
#include <string>

namespace game {

struct ScreensLink {
    static inline std::function<void(const std::string& songName)> openWorldScreen;
    static inline std::function<bool()> inWorldScreen;
    static inline std::function<void()> closeCharactersMenu;
    static inline std::function<void()> closeOptionsMenu;

    static bool InWorldScreen() { return inWorldScreen && inWorldScreen(); }
    static void Reset() {
        openWorldScreen = nullptr;
        inWorldScreen = nullptr;
        closeCharactersMenu = nullptr;
        closeOptionsMenu = nullptr;
    }
};

}  // namespace game
