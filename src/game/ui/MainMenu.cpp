/*
 * Chooses a destination and the screens to show for a position number, then leaves the slide to
 * Mover. Move switches on what is about to come into view; ReachedDestination switches off what
 * has left it, so nothing pops in or out during the slide.
 */
#include "game/ui/MainMenu.h"

#include "game/ui/KeepInMenu.h"

namespace game {

void MainMenu::Start() {
    instance = this;
    Mover::Start();
}

void MainMenu::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void MainMenu::Move(int p) {
    if (p == 0) {
        destPos = {0.0f, 0.0f};
        if (!(inWorldScreen && inWorldScreen()) && musicSelection) musicSelection->SetActive(true);
    } else if (p > 0) {
        // Positions 1 and 2 end at x -800; position 3 overrides this below with +800.
        destPos = {-slideDistance, 0.0f};
        // The page switch settles the list where it rests while the screen is away.
        if (selectCurrentCategory) selectCurrentCategory();
        if (p == 2 && options) options->SetActive(true);
        if (p == 3) destPos = {slideDistance, 0.0f};
    }
    Mover::Move(p);
}

void MainMenu::ReachedDestination() {
    Mover::ReachedDestination();
    const int at = static_cast<int>(pos);
    if (at == 0) {
        if (KeepInMenu* k = KeepInMenu::instance; k && keepInGame && k->transform()->parent() != keepInGame.Get())
            k->transform()->SetParent(keepInGame.Get(), true);
        if (options) options->SetActive(false);
    } else if (at >= 1) {
        if (musicSelection) musicSelection->SetActive(false);
    }
}

}  // namespace game
