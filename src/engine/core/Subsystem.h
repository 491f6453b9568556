// An engine module that joins the frame loop at its moments: input, physics, render.
// Physics, render, audio and input register one each; the game never sees them.
#pragma once

namespace engine {

class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void BeginFrame() {}                 // input events
    virtual void PhysicsStep(float /*dt*/) {}    // after FixedUpdate, once per fixed step
    virtual void AfterPhysicsStep() {}           // contact and trigger callbacks
    virtual void Render() {}
    virtual void EndFrame() {}
};

}  // namespace engine
