/*
 * Passes a component's enabled switch on to Lifecycle and its routine calls to Routines, and takes
 * the component out of both on destruction.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"

namespace engine {

// Owner, awoken, started and serial keep their defaults, so a clone begins with its own lifecycle
// still ahead of it.
Component::Component(const Component& other) : Object(other), isEnabled(other.isEnabled) {}

Component::~Component() {
    Routines::StopAll(this);
    Lifecycle::Forget(this);
}

Transform* Component::transform() const { return owner ? owner->transform() : nullptr; }

void Component::SetEnabled(bool on) {
    if (isEnabled == on) return;
    isEnabled = on;
    Lifecycle::Refresh(this);
}

bool Component::isActiveAndEnabled() const {
    return isEnabled && !removed && owner && owner->activeInHierarchy() && !owner->IsDestroying();
}

RoutineRef Component::StartRoutine(Routine routine) { return Routines::Start(this, std::move(routine)); }
void Component::StopAllRoutines() { Routines::StopAll(this); }
void Component::StopRoutine(const RoutineRef& ref) { Routines::Stop(ref); }

}  // namespace engine
