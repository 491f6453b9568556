/*
 * Keeps recent pairs of frame position and nanosecond time in a ring and fits a least-squares line
 * of frames over time through them. Add overwrites the oldest pair once the ring is full. Both
 * queries run Fit afresh on each call, so nothing is cached between them.
 */
#include "engine/audio/DeviceClock.h"

#include <cstddef>

namespace engine {

void DeviceClock::Add(int64_t frames, int64_t nanos) {
    // A clock that goes back (a device reopened) starts a new line.
    if (count > 0) {
        // The newest sample lies one slot behind next; adding window first keeps the index from
        // going negative when next is 0.
        const Sample& last = samples[static_cast<size_t>((next + window - 1) % window)];
        if (frames < last.frames || nanos < last.nanos) count = 0;
    }
    samples[static_cast<size_t>(next)] = {frames, nanos};
    next = (next + 1) % window;
    if (count < window) ++count;
}

bool DeviceClock::Fit(double& slope, double& meanFrames, double& meanNanos) const {
    if (count < 2) return false;
    // Relative to the newest sample, so that the sums keep their precision.
    const Sample& base = samples[static_cast<size_t>((next + window - 1) % window)];
    double sf = 0.0, sn = 0.0;
    for (int i = 0; i < count; ++i) {
        const Sample& s = samples[static_cast<size_t>(i)];
        sf += static_cast<double>(s.frames - base.frames);
        sn += static_cast<double>(s.nanos - base.nanos);
    }
    const double mf = sf / count, mn = sn / count;
    double snn = 0.0, snf = 0.0;
    for (int i = 0; i < count; ++i) {
        const Sample& s = samples[static_cast<size_t>(i)];
        const double dn = static_cast<double>(s.nanos - base.nanos) - mn;
        snn += dn * dn;
        snf += dn * (static_cast<double>(s.frames - base.frames) - mf);
    }
    if (!(snn > 0.0)) return false;
    slope = snf / snn;
    meanFrames = static_cast<double>(base.frames) + mf;
    meanNanos = static_cast<double>(base.nanos) + mn;
    // The outputs are already written when a flat or falling line is refused, so callers must
    // check the result before using them.
    return slope > 0.0;
}

double DeviceClock::FramesAt(int64_t nanos) const {
    if (count == 0) return 0.0;
    double slope = 0.0, mf = 0.0, mn = 0.0;
    // Without a usable slope the newest position is held, not extrapolated.
    if (!Fit(slope, mf, mn)) return static_cast<double>(samples[static_cast<size_t>((next + window - 1) % window)].frames);
    return mf + slope * (static_cast<double>(nanos) - mn);
}

double DeviceClock::FramesPerSecond() const {
    double slope = 0.0, mf = 0.0, mn = 0.0;
    // The slope is in frames per nanosecond: 0.000048 gives 48000. Zero means no rate could be
    // fitted.
    return Fit(slope, mf, mn) ? slope * 1e9 : 0.0;
}

}  // namespace engine
