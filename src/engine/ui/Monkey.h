// The automation driver's `monkey N [PATH...]`: N seeded random pointer events (taps, drags,
// holds and presses on whatever button can be clicked now) through the script's pointer path.
// `monkey N [PATH...] calm PATH=VALUE...`: while one of the conditions reads true, most gestures
// wait and some press buttons, so something else (the autoplay bot) can carry a run along.
#pragma once

namespace engine {

class Monkey {
public:
    // Registers `monkey` and the `monkey` state root (events sent, buttons pressed, how many
    // frames each watched PATH held each of its values in `seen`, and how many times it took
    // each value in `visits`), counted over all monkey commands of a run.
    static void Register();
};

}  // namespace engine
