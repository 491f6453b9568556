/*
 * Passes the four drag callbacks on to the outer scroll view; begin, drag and end skip the base
 * class, so this view does not take those drags itself and only prepares for one.
 */
#include "game/ui/ScrollRectButton.h"

namespace game {

void ScrollRectButton::OnInitializePotentialDrag(engine::PointerEventData& e) {
    DoForParents([&](engine::ScrollRect& p) { p.OnInitializePotentialDrag(e); });
    engine::ScrollRect::OnInitializePotentialDrag(e);
}

void ScrollRectButton::OnBeginDrag(engine::PointerEventData& e) {
    DoForParents([&](engine::ScrollRect& p) { p.OnBeginDrag(e); });
}

void ScrollRectButton::OnDrag(engine::PointerEventData& e) {
    DoForParents([&](engine::ScrollRect& p) { p.OnDrag(e); });
}

void ScrollRectButton::OnEndDrag(engine::PointerEventData& e) {
    DoForParents([&](engine::ScrollRect& p) { p.OnEndDrag(e); });
}

}  // namespace game
