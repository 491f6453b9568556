// A scroll view on an item inside an outer scroll view: every drag on the item goes to the
// outer view, so a list scrolls even when the finger starts on one of its buttons.
#pragma once
#include "engine/core/Handle.h"
#include "engine/ui/ScrollRect.h"

namespace game {

class ScrollRectButton : public engine::ScrollRect {
public:
    static constexpr const char* kTypeName = "ScrollRectButton";
    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ScrollRectButton>(*this); }

    engine::Handle<engine::ScrollRect> parentScroller;

    void StartMe(engine::ScrollRect* outer) { parentScroller = outer; }
    // Runs `action` on the outer scroll view; nothing while none is set.
    template <class F>
    void DoForParents(F&& action) {
        if (engine::ScrollRect* p = parentScroller.Get()) action(*p);
    }

    void OnInitializePotentialDrag(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
};

}  // namespace game
