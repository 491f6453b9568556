/*
 * Keeps one borrowed pointer that the static accessors reach through Current, so HandIn must run
 * first.
 */
#include "game/core/Services.h"

#include <cassert>

namespace game {
namespace {
Services::Set* handedIn = nullptr;
}  // namespace

void Services::HandIn(Set* set) { handedIn = set; }

Services::Set& Services::Current() {
    assert(handedIn && "services not installed");
    return *handedIn;
}

}  // namespace game
