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
    I* Get() const { return owner ? link : nullptr; }

private:
    engine::Handle<engine::Component> owner;
    I* link = nullptr;
};

}  // namespace game
