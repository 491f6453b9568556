// Builds the menus of the game scene: the song screen (the app opens on it), the purchase
// dialog, the ball skin and coin pack panel, the options panel, and ties them to saving.
#pragma once
#include <vector>

#include "game/audio/Song.h"

namespace engine {
class GameObject;
}

namespace game {

class MenusScene {
public:
    static constexpr const char* privacyPolicyUrl = "https://beatroll.example/privacy";
    static constexpr int coinAmounts[5] = {50, 120, 240, 600, 1200};

    // Takes over the song list the scene was built with and makes the menus' objects.
    static void Build();
    // The same with these songs (tests).
    static engine::GameObject* BuildWith(std::vector<Song> songs);
};

}  // namespace game
