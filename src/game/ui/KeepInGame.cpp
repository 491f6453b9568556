/*
 * For position 0 the parent changes before Mover::Move runs, because that records the start
 * position in the current parent's coordinates.
 */
#include "game/ui/KeepInGame.h"

namespace game {

void KeepInGame::Start() {
    Mover::Start();
    destPos = {0.0f, 0.0f};
}

void KeepInGame::Move(int p) {
    if (p == 0) SetCanvasAsParent();
    Mover::Move(p);
}

void KeepInGame::SetCanvasAsParent() {
    if (engine::Transform* c = canvas.Get(); c && transform()->parent() != c) transform()->SetParent(c, true);
}

}  // namespace game
