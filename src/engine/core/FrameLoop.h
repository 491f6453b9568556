// One frame in the fixed order the game relies on: input, fixed steps (FixedUpdate, physics,
// contacts, routines waiting for the step), Update, routines, LateUpdate, render, end of frame.
#pragma once

namespace engine {

class Subsystem;

class FrameLoop {
public:
    static void Add(Subsystem* s);
    static void Remove(Subsystem* s);
    static bool Has(const Subsystem* s);  // still registered (Reset drops every subsystem)
    // Runs one frame that took `frameSeconds` of real time (capped at Time::maximumDeltaTime).
    // A frozen frame (the app in the background) lets no time pass, scaled or unscaled: the
    // frame's callbacks run, but nothing that counts time moves.
    static void Frame(float frameSeconds, bool frozen = false);
    // Drops every scene, routine and subsystem and resets time (shutdown, tests).
    static void Reset();
};

}  // namespace engine
