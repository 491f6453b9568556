#include "engine/audio/TimeWarper.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

AudioData TimeWarper::Warp(const AudioData& in, const std::vector<std::pair<double, double>>& keys,
                           double targetSeconds) {
    AudioData out;
    out.frequency = in.frequency;
    out.channels = in.channels;
    const int ch = in.channels;
    const size_t frames = static_cast<size_t>(in.Frames());
    if (ch < 1 || frames == 0 || in.frequency <= 0 || targetSeconds <= 0.0) return out;
    const size_t outFrames = static_cast<size_t>(std::llround(targetSeconds * in.frequency));
    const double ratio = static_cast<double>(outFrames) / static_cast<double>(frames);
    if (ratio < 0.5 || ratio > 2.0) return out;

    std::map<size_t, size_t> map;
    double lastS = 0.0, lastT = 0.0;
    for (const auto& [s, t] : keys) {
        if (s <= lastS || t <= lastT || s * in.frequency >= static_cast<double>(frames)) continue;
        const double local = (t - lastT) / (s - lastS);
        if (local < 0.5 || local > 2.0) return out;
        map[static_cast<size_t>(std::llround(s * in.frequency))] = static_cast<size_t>(std::llround(t * in.frequency));
        lastS = s;
        lastT = t;
    }

    // One thread: imports are prepared on the game's own workers.
    using RB = RubberBand::RubberBandStretcher;
    RB rb(static_cast<size_t>(in.frequency), static_cast<size_t>(ch),
          RB::OptionProcessOffline | RB::OptionEngineFaster | RB::OptionTransientsCrisp | RB::OptionThreadingNever,
          ratio);
    rb.setExpectedInputDuration(frames);
    constexpr size_t block = 4096;
    std::vector<std::vector<float>> planar(static_cast<size_t>(ch), std::vector<float>(block));
    std::vector<float*> ptrs(static_cast<size_t>(ch));
    auto fill = [&](size_t pos, size_t n) {
        for (int c = 0; c < ch; ++c) {
            for (size_t i = 0; i < n; ++i)
                planar[static_cast<size_t>(c)][i] = in.interleaved[(pos + i) * static_cast<size_t>(ch) + static_cast<size_t>(c)];
            ptrs[static_cast<size_t>(c)] = planar[static_cast<size_t>(c)].data();
        }
    };
    for (size_t pos = 0; pos < frames; pos += block) {
        const size_t n = std::min(block, frames - pos);
        fill(pos, n);
        rb.study(ptrs.data(), n, pos + n >= frames);
    }
    rb.setKeyFrameMap(map);
    out.interleaved.reserve((outFrames + block) * static_cast<size_t>(ch));
    std::vector<std::vector<float>> got(static_cast<size_t>(ch), std::vector<float>(block));
    std::vector<float*> gotPtrs(static_cast<size_t>(ch));
    for (int c = 0; c < ch; ++c) gotPtrs[static_cast<size_t>(c)] = got[static_cast<size_t>(c)].data();
    auto drain = [&] {
        for (int avail = rb.available(); avail > 0; avail = rb.available()) {
            const size_t n = rb.retrieve(gotPtrs.data(), std::min(block, static_cast<size_t>(avail)));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < ch; ++c) out.interleaved.push_back(got[static_cast<size_t>(c)][i]);
        }
    };
    for (size_t pos = 0; pos < frames; pos += block) {
        const size_t n = std::min(block, frames - pos);
        fill(pos, n);
        rb.process(ptrs.data(), n, pos + n >= frames);
        drain();
    }
    drain();
    out.interleaved.resize(outFrames * static_cast<size_t>(ch), 0.0f);
    return out;
}

}  // namespace engine
