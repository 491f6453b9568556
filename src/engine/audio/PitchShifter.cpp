#include "engine/audio/PitchShifter.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/Mixer.h"

namespace engine {

namespace {
// Sequences of 15 ms: a beat comes out within about 3 ms of the mean delay, where the automatic
// length (about 80 ms at the game's speeds) places it up to 10 ms either side, beat by beat.
constexpr int sequenceMs = 15;

void Configure(soundtouch::SoundTouch& st, float pitch) {
    st.setChannels(2);
    st.setSampleRate(Mixer::outputRate);
    st.setSetting(SETTING_SEQUENCE_MS, sequenceMs);
    st.setPitch(pitch);
}
}  // namespace

PitchShifter::PitchShifter() : st(std::make_unique<soundtouch::SoundTouch>()) { Configure(*st, 1.0f); }
PitchShifter::~PitchShifter() = default;

PitchShifter::Timing PitchShifter::Measure(float pitch) {
    // Hold: the most SoundTouch ever lags behind the input in frame count, fed in small
    // chunks, so that after the hold every mixer block can be filled whatever its size.
    // Latency: the mean delay of clicks through the whole pipeline.
    constexpr int chunk = 64;
    constexpr int clickSpacing = Mixer::outputRate * 3 / 20;  // 150 ms: twice the delay's spread
    constexpr int clicks = 10;
    constexpr int total = clickSpacing * (clicks + 2);
    soundtouch::SoundTouch probe;
    Configure(probe, pitch);
    std::vector<float> in(static_cast<size_t>(total) * 2, 0.0f);
    for (int k = 1; k <= clicks; ++k) in[static_cast<size_t>(k * clickSpacing) * 2] = in[static_cast<size_t>(k * clickSpacing) * 2 + 1] = 1.0f;
    std::vector<float> out;
    out.reserve(in.size());
    std::vector<float> buf(chunk * 2 * 4);
    long long fed = 0;
    long long lag = 0;
    for (int at = 0; at < total; at += chunk) {
        probe.putSamples(in.data() + static_cast<size_t>(at) * 2, chunk);
        fed += chunk;
        for (unsigned got; (got = probe.receiveSamples(buf.data(), chunk * 4)) > 0;)
            out.insert(out.end(), buf.begin(), buf.begin() + got * 2);
        lag = std::max(lag, fed - static_cast<long long>(out.size() / 2));
    }
    Timing t;
    t.hold = static_cast<int>(lag) + chunk;
    // Each click comes out as a short burst; take the strongest frame near its expected place.
    double sum = 0.0;
    int found = 0;
    const long long outFrames = static_cast<long long>(out.size() / 2);
    for (int k = 1; k <= clicks; ++k) {
        long long expected = static_cast<long long>(k) * clickSpacing;
        long long best = -1;
        float bestValue = 0.2f;
        for (long long i = std::max(0LL, expected - clickSpacing / 2); i < std::min(outFrames, expected + clickSpacing / 2); ++i) {
            float v = std::fabs(out[static_cast<size_t>(i) * 2]);
            if (v > bestValue) {
                bestValue = v;
                best = i;
            }
        }
        if (best >= 0) {
            sum += static_cast<double>(best - expected);
            ++found;
        }
    }
    const double offset = found > 0 ? sum / found : 0.0;
    t.latency = t.hold + static_cast<int>(std::lround(offset));
    return t;
}

void PitchShifter::Reset(float pitch, Timing t) {
    st->clear();
    Configure(*st, pitch);
    timing = t;
    emitted = 0;
}

void PitchShifter::Process(float* stereo, int n) {
    st->putSamples(stereo, static_cast<unsigned>(n));
    int at = 0;
    while (at < n && emitted < timing.hold) {
        stereo[at * 2] = stereo[at * 2 + 1] = 0.0f;
        ++at;
        ++emitted;
    }
    if (at < n) {
        unsigned got = st->receiveSamples(stereo + at * 2, static_cast<unsigned>(n - at));
        emitted += got;
        // Underrun (should not happen after the hold): silence, the delay grows by the gap.
        for (int i = at + static_cast<int>(got); i < n; ++i) stereo[i * 2] = stereo[i * 2 + 1] = 0.0f;
    }
}

}  // namespace engine
