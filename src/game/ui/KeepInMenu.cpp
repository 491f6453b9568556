/*
 * Move changes to `canvas` first, when it is set, so the start position Mover records is in the
 * new parent's coordinates.
 */
#include "game/ui/KeepInMenu.h"

namespace game {

void KeepInMenu::Start() {
    instance = this;
    destPos = {0.0f, 0.0f};
    Mover::Start();
}

void KeepInMenu::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void KeepInMenu::Move(int p) {
    if (engine::Transform* c = canvas.Get(); c && transform()->parent() != c) transform()->SetParent(c, true);
    Mover::Move(p);
}

}  // namespace game
