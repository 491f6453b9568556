// The automation driver's `monkey N [PATH...]`: N seeded random pointer events (taps, drags,
// holds and presses on whatever button can be clicked now) through the script's pointer path.
#pragma once

namespace engine {

class Monkey {
public:
    // Registers `monkey` and the `monkey` state root (events sent, buttons pressed, and how many
    // frames each watched PATH held each of its values), counted over all monkey commands of a run.
    static void Register();
};

}  // namespace engine
