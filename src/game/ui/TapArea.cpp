/*
 * Forwards press and release to the Menu, and each frame copies Live into the graphic's
 * raycastTarget. Without a Menu, Live is false even during the tutorial, and presses do nothing.
 */
#include "game/ui/TapArea.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "game/core/Menu.h"
#include "game/core/Mess.h"

namespace game {

void TapArea::OnPointerDown(engine::PointerEventData&) {
    if (Menu* m = Menu::instance) m->Tapped();
}

void TapArea::OnPointerUp(engine::PointerEventData&) {
    if (Menu* m = Menu::instance) m->Released();
}

bool TapArea::Live() {
    const Menu* m = Menu::instance;
    const Mess* mess = Mess::instance;
    return m && (m->inWorldScreen || (mess && mess->playTutorial));
}

void TapArea::Update() {
    if (auto* g = gameObject()->GetComponent<engine::Graphic>()) g->raycastTarget = Live();
}

}  // namespace game
