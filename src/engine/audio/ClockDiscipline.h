// Steers a frame clock onto a reference clock (the heard music): a phase-locked loop whose
// proportional-integral controller works on the filtered phase error. The rate it gives the
// frame time changes by at most `maxSlewPerSecond` per second; while the reference is absent it
// holds its rate. Large errors are not slewed through: an engine behind by more than
// `catchUpSeconds` (a stall) takes the time back in one frame, one ahead by more than
// `reseatSeconds` (a jump nobody announced) re-seats the phase; in between, an error past
// `stepSeconds` is taken in part in the frames' time. Pure arithmetic, so that it is tested on
// simulated devices.
#pragma once

namespace engine {

class ClockDiscipline {
public:
    static constexpr double maxSlewPerSecond = 0.01;  // rate change per second
    static constexpr double reseatSeconds = 0.1;
    static constexpr double catchUpSeconds = 0.02;
    static constexpr double minRate = 0.9, maxRate = 1.1;
    static constexpr double filterSeconds = 0.05;  // time constant of the phase error's filter
    static constexpr double kp = 6.0;              // per second: rate per second of phase error
    static constexpr double ki = 9.0;              // per second squared
    static constexpr double brakeShare = 0.8;      // of the slew limit, kept for braking
    // Past this phase error (a device whose rate swings by percents within a second, faster than
    // the slew limit lets the rate follow) the excess is taken in the frames' time, at most
    // `stepShare` of each frame, while the rate goes on steering: the speed seen stays the same.
    static constexpr double stepSeconds = 0.002;
    static constexpr double stepShare = 0.25;

    // The reference time `referenceTime` belongs to the engine time `engineTime` (a start or a
    // jump the caller knows of); the next frames steer towards that.
    void Seat(double engineTime, double referenceTime);
    // Before anything was timed to a reference, the rate may be set outright (the device's own
    // rate, measured while nothing plays); later calls are ignored.
    void SetFreeRate(double rate);
    // One frame that took `wallSeconds`; `engineTime` is the engine clock before it, advanced by
    // the returned seconds × `scale` (0: the engine's clock stopped; the phase is seated anew
    // after). `reference` is the reference's time at the frame's moment, null while there is
    // none. Returns the frame's steered seconds.
    double Frame(double engineTime, double wallSeconds, double scale, const double* reference);

    double rate() const { return applied; }
    double error() const { return lastError; }  // engine ahead of the reference, seconds
    bool referenced() const { return everReferenced; }
    int reseats() const { return reseatCount; }  // catch-ups and re-seats
    int steps() const { return stepCount; }      // frames that took part of the error in their time

private:
    double applied = 1.0;   // rate given to the frame time
    double frequency = 1.0; // the integral part: the reference's rate as learnt
    double offset = 0.0;    // reference minus engine time when in phase
    double filtered = 0.0;
    double lastError = 0.0;
    bool seated = false;
    bool everReferenced = false;
    int reseatCount = 0;
    int stepCount = 0;
};

}  // namespace engine
