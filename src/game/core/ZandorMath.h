// Small index and easing helpers shared by the track and the UI: a wrap-once circular index
// next to the cosine ease (LerpAndBack) that lives with the other Zandor helpers.
#pragma once
#include "game/core/Zandor.h"

namespace Zandor::Math {

// index + addition, wrapped once by count when it reaches count (no other wrapping).
constexpr int CircledIndex(int index, int addition, int count) {
    const int s = index + addition;
    return s >= count ? s - count : s;
}

}  // namespace Zandor::Math
