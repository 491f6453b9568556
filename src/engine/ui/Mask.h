// Clips everything below its object to its rect (an axis-aligned screen rectangle).
// The mask's own graphic is drawn unless showMaskGraphic is off.
#pragma once
#include "engine/core/Component.h"

namespace engine {

class Mask : public ComponentT<Mask> {
    BEATROLL_COMPONENT(Mask)
    bool showMaskGraphic = true;
};

}  // namespace engine
