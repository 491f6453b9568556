// Builds the menus of the game scene: the song screen (the app opens on it), the purchase
// dialog, the ball skin and coin pack panel, the options panel, and ties them to saving.
#pragma once
#include <vector>

#include "engine/core/Handle.h"
#include "game/audio/Song.h"

namespace engine {
class GameObject;
}

namespace game {

class ButtonField;
class BallsMenu;
class MusicSelection;

class MenusScene {
public:
    static constexpr const char* privacyPolicyUrl = "https://beatroll.example/privacy";
    static constexpr int coinAmounts[5] = {50, 120, 240, 600, 1200};

    // The close buttons of the last menus built, which the run screens take as their own.
    struct CloseButtons {
        engine::Handle<ButtonField> balls, buyers, options;
    };
    static inline CloseButtons closeButtons;
    // The menus of the last menus built that ask the run screens for things.
    struct AskingMenus {
        engine::Handle<MusicSelection> songs;
        engine::Handle<BallsMenu> balls;
    };
    static inline AskingMenus askingMenus;
    // Where the player's own music is read from, shown in the options ("" shows no row).
    static inline std::string musicFolder;

    // Takes over the song list the scene was built with and makes the menus' objects.
    static void Build();
    // The same with these songs (tests).
    static engine::GameObject* BuildWith(std::vector<Song> songs);
};

}  // namespace game
