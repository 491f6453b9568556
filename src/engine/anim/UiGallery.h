// The "ui-gallery" scene: every widget and icon of the UI toolkit on one screen, for
// screenshots that check the look.
#pragma once
#include <string>

namespace engine {

class GameObject;

class UiGallery {
public:
    static constexpr const char* sceneName = "ui-gallery";
    // Registers the scene with the scene manager (idempotent).
    static void Register();
    // Builds the gallery into the scene being built and returns its canvas object.
    static GameObject* Build();
    // The names of the icon objects, in UiIcon order ("Icon.Coin" …).
    static std::string IconObjectName(int icon);
};

}  // namespace engine
