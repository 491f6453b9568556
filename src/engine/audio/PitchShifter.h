// The mixer group's "pitchShift" effect: SoundTouch changes the pitch of the group's sound
// while keeping its length, with a fixed, measured delay that the mixer compensates.
#pragma once
#include <memory>

namespace soundtouch {
class SoundTouch;
}

namespace engine {

class PitchShifter {
public:
    PitchShifter();
    ~PitchShifter();
    PitchShifter(const PitchShifter&) = delete;
    PitchShifter& operator=(const PitchShifter&) = delete;

    struct Timing {
        int hold = 0;       // output frames of silence before SoundTouch's first output
        int latency = 0;    // output frames from a sound going in to it being heard
    };
    // Measures how this pipeline delays sound at `pitch` (main thread; a few milliseconds).
    static Timing Measure(float pitch);

    // Starts over at `pitch` with the timing measured for it. May allocate: main thread, not while mixing.
    void Reset(float pitch, Timing timing);
    // Shifts n stereo frames in place; the output lags the input by timing.latency frames.
    void Process(float* stereo, int n);
    int Latency() const { return timing.latency; }

private:
    std::unique_ptr<soundtouch::SoundTouch> st;
    Timing timing;
    long long emitted = 0;
};

}  // namespace engine
