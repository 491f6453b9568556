#include "game/ui/TapArea.h"

#include "game/core/Menu.h"

namespace game {

void TapArea::OnPointerDown(engine::PointerEventData&) {
    if (Menu* m = Menu::instance) m->Tapped();
}

void TapArea::OnPointerUp(engine::PointerEventData&) {
    if (Menu* m = Menu::instance) m->Released();
}

}  // namespace game
