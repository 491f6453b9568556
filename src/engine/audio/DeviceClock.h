// Where a sound device's output stands between its callbacks: each callback reports the frames
// the device has taken so far and when; a line through the recent ones gives the frame count at
// any moment, with the callbacks' jitter averaged out. No allocation: it runs on the audio thread.
#pragma once
#include <array>
#include <cstdint>

namespace engine {

class DeviceClock {
public:
    static constexpr int window = 64;  // callbacks the line is fitted through

    void Reset() { count = next = 0; }
    // The device has taken `frames` frames in all by the steady-clock time `nanos`.
    void Add(int64_t frames, int64_t nanos);
    bool Known() const { return count >= 2; }
    bool Settled() const { return count >= window / 2; }  // enough callbacks for a steady rate
    // Frames taken by `nanos` on the fitted line (before the line is known: the last count).
    double FramesAt(int64_t nanos) const;
    // Frames per second the device takes (0 before the line is known).
    double FramesPerSecond() const;

private:
    struct Sample {
        int64_t frames = 0;
        int64_t nanos = 0;
    };
    // Slope (frames per nanosecond) and the line's point at the samples' mean.
    bool Fit(double& slope, double& meanFrames, double& meanNanos) const;

    std::array<Sample, window> samples{};
    int count = 0, next = 0;
};

}  // namespace engine
