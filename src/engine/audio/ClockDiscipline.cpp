#include "engine/audio/ClockDiscipline.h"

#include <algorithm>
#include <cmath>

namespace engine {

void ClockDiscipline::Seat(double engineTime, double referenceTime) {
    offset = referenceTime - engineTime;
    filtered = 0.0;
    seated = true;
}

void ClockDiscipline::SetFreeRate(double rate) {
    if (everReferenced || !std::isfinite(rate)) return;
    applied = frequency = std::clamp(rate, minRate, maxRate);
}

double ClockDiscipline::Frame(double engineTime, double wallSeconds, double scale, const double* reference) {
    const double dt = std::isfinite(wallSeconds) ? std::max(wallSeconds, 0.0) : 0.0;
    double desired = applied;
    double jump = 0.0;
    if (!(scale > 0.0)) {
        // The engine's clock stands still on purpose: the phase is taken afresh when it goes on.
        seated = false;
    } else if (reference && std::isfinite(*reference)) {
        const double predicted = engineTime + applied * dt * scale;
        if (!seated) Seat(predicted, *reference);
        double e = predicted + offset - *reference;
        if (e < -catchUpSeconds) {
            // Behind by a stall (a frame longer than the frame loop takes): the time is taken
            // back at once, not slewed in over seconds.
            jump = -e / scale;
            filtered = e = 0.0;
            ++reseatCount;
        } else if (e > reseatSeconds) {
            // Ahead by a jump nobody announced (the device stalled): its new phase is taken.
            offset = *reference - predicted;
            filtered = e = 0.0;
            ++reseatCount;
        } else if (std::fabs(e) > stepSeconds) {
            // Down to half the band, a quarter of the frame at a time: a short stretch of frames
            // a little longer or shorter, where the rate could follow only over seconds.
            const double excess = e - std::copysign(0.5 * stepSeconds, e);
            const double most = stepShare * applied * dt * scale;
            const double take = std::clamp(excess, -most, most);
            jump = -take / scale;
            filtered -= take;
            e -= take;
            ++stepCount;
        }
        everReferenced = true;
        lastError = e;
        filtered += (e - filtered) * std::min(1.0, dt / filterSeconds);
        // Proportional near the lock; further out no faster than the slew limit can brake from
        // by the time the error is gone (the time-optimal approach), so it does not overshoot.
        const double size = std::fabs(filtered);
        const double pull = std::min(kp * size, std::sqrt(2.0 * brakeShare * maxSlewPerSecond * size));
        desired = frequency - std::copysign(pull, filtered);
        // The integral follows only while the rate is free to move, so that the slew limit
        // does not wind it up into an overshoot.
        const double step = maxSlewPerSecond * dt;
        if (std::fabs(desired - applied) <= step) frequency = std::clamp(frequency - ki * filtered * dt, minRate, maxRate);
    }
    if (everReferenced) {
        const double step = maxSlewPerSecond * dt;
        applied = std::clamp(desired, applied - step, applied + step);
    }
    applied = std::clamp(applied, minRate, maxRate);
    return applied * dt + jump;
}

}  // namespace engine
