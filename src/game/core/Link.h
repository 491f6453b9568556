// A reference to a component through one of its interfaces, for a part that must reach one
// above it: reads as null once the component is destroyed. Copies keep the same target.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

template <class I>
class Link {
public:
    Link() = default;
    template <class C>
    Link(C* target) : owner(target), link(target) {}
    template <class C>
    Link(const engine::Handle<C>& target) : Link(target.Get()) {}
    I* Get() const { return owner ? link : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    // The component itself (for its object and transform), and its handle (for state dumps).
    engine::Component* Target() const { return owner.Get(); }
    const engine::Handle<engine::Component>& TargetHandle() const { return owner; }
    // The target once it has published itself as the one the game reaches (its `instance`),
    // as a caller that reads the instance sees it; null before and after.
    I* Live() const {
        I* i = Get();
        return i && i->Published() ? i : nullptr;
    }

private:
    engine::Handle<engine::Component> owner;
    I* link = nullptr;
};

}  // namespace game
