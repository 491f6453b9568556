/*
 * Warps a stream in two passes over the same frames: Rubber Band first studies the sound, then
 * gets the key map and processes it. Checks on size and ratios come before the first pass, and a
 * return of 0 means `out` was never called. Otherwise the output is cut or padded to exactly the
 * target length. The version for samples in memory wraps them in a stream and gathers the blocks.
 */
#include "engine/audio/TimeWarper.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

int64_t TimeWarper::Warp(SampleStream& in, int64_t inFrames, const std::vector<std::pair<double, double>>& keys,
                         double targetSeconds, const SampleStream::Sink& out) {
    const int ch = in.channels();
    const int rate = in.frequency();
    const size_t frames = static_cast<size_t>(std::max<int64_t>(0, inFrames));
    if (ch < 1 || frames == 0 || rate <= 0 || targetSeconds <= 0.0) return 0;
    const size_t outFrames = static_cast<size_t>(std::llround(targetSeconds * rate));
    // Output over input: 400000 frames warped to 10 s at 44100 Hz become 441000, a ratio of
    // 1.1025.
    const double ratio = static_cast<double>(outFrames) / static_cast<double>(frames);
    if (ratio < 0.5 || ratio > 2.0) return 0;

    std::map<size_t, size_t> map;
    double lastS = 0.0, lastT = 0.0;
    for (const auto& [s, t] : keys) {
        // Skips a key that does not advance both times past the last one kept, or that lies at or
        // after the end of the source. A key at (0, 0) falls out too, as the start is implied.
        if (s <= lastS || t <= lastT || s * rate >= static_cast<double>(frames)) continue;
        // The stretch between neighbouring kept keys: from (2, 2) to (4, 5) it is 1.5 and passes,
        // from (2, 2) to (4, 7) it is 2.5 and the whole warp is refused.
        const double local = (t - lastT) / (s - lastS);
        if (local < 0.5 || local > 2.0) return 0;
        map[static_cast<size_t>(std::llround(s * rate))] = static_cast<size_t>(std::llround(t * rate));
        lastS = s;
        lastT = t;
    }

    // One thread: imports are prepared on the game's own workers.
    using RB = RubberBand::RubberBandStretcher;
    RB rb(static_cast<size_t>(rate), static_cast<size_t>(ch),
          RB::OptionProcessOffline | RB::OptionEngineFaster | RB::OptionTransientsCrisp | RB::OptionThreadingNever,
          ratio);
    rb.setExpectedInputDuration(frames);
    constexpr size_t block = 4096;
    std::vector<float> interleaved(block * static_cast<size_t>(ch));
    std::vector<std::vector<float>> planar(static_cast<size_t>(ch), std::vector<float>(block));
    // Rubber Band takes one pointer per channel. These point into `planar`, whose vectors must not
    // be resized from here on.
    std::vector<float*> ptrs(static_cast<size_t>(ch));
    for (int c = 0; c < ch; ++c) ptrs[static_cast<size_t>(c)] = planar[static_cast<size_t>(c)].data();
    // Blocks of the source, planar, up to `frames` frames, silence where the stream ends early.
    auto pass = [&](const auto& each) {
        if (!in.Rewind()) return false;
        for (size_t pos = 0; pos < frames; pos += block) {
            const size_t n = std::min(block, frames - pos);
            size_t got = 0;
            // Read may give less than asked before the end, so the block is filled in several
            // reads.
            while (got < n) {
                const int64_t r = in.Read(interleaved.data() + got * static_cast<size_t>(ch), static_cast<int64_t>(n - got));
                if (r <= 0) break;
                got += static_cast<size_t>(r);
            }
            // Clears what the stream did not fill; otherwise samples of the previous block would
            // be heard again.
            std::fill(interleaved.begin() + static_cast<long>(got * static_cast<size_t>(ch)), interleaved.end(), 0.0f);
            for (int c = 0; c < ch; ++c)
                for (size_t i = 0; i < n; ++i)
                    planar[static_cast<size_t>(c)][i] = interleaved[i * static_cast<size_t>(ch) + static_cast<size_t>(c)];
            // The flag marks the final block: 10000 frames go as 4096, 4096 and 1808, and only the
            // third sets it. Both passes therefore see the same number of frames, even if the
            // stream ends early.
            each(n, pos + n >= frames);
        }
        return true;
    };
    if (!pass([&](size_t n, bool last) { rb.study(ptrs.data(), n, last); })) return 0;
    // In offline mode the map belongs after the study and before the first process call.
    rb.setKeyFrameMap(map);
    std::vector<std::vector<float>> got(static_cast<size_t>(ch), std::vector<float>(block));
    std::vector<float*> gotPtrs(static_cast<size_t>(ch));
    for (int c = 0; c < ch; ++c) gotPtrs[static_cast<size_t>(c)] = got[static_cast<size_t>(c)].data();
    std::vector<float> result(block * static_cast<size_t>(ch));
    size_t made = 0;
    auto hand = [&](size_t n) {
        // Never hands on more than the target still needs. `n` may be at most `block`, the size of
        // `got` and `result`.
        n = std::min(n, outFrames - made);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < ch; ++c)
                result[i * static_cast<size_t>(ch) + static_cast<size_t>(c)] = got[static_cast<size_t>(c)][i];
        if (n > 0) out(result.data(), static_cast<int64_t>(n));
        made += n;
    };
    auto drain = [&] {
        // available() is 0 when more input is needed and negative once everything has been
        // retrieved; both end the loop.
        for (int avail = rb.available(); avail > 0; avail = rb.available())
            hand(rb.retrieve(gotPtrs.data(), std::min(block, static_cast<size_t>(avail))));
    };
    if (!pass([&](size_t n, bool last) {
            rb.process(ptrs.data(), n, last);
            drain();
        }))
        return 0;
    drain();
    // The whole result lasts the target: silence after what the stretcher gave.
    for (auto& g : got) std::fill(g.begin(), g.end(), 0.0f);
    while (made < outFrames) hand(block);
    // Equal to `outFrames` here, whatever the stretcher gave.
    return static_cast<int64_t>(made);
}

AudioData TimeWarper::Warp(const AudioData& in, const std::vector<std::pair<double, double>>& keys,
                           double targetSeconds) {
    AudioData out;
    out.frequency = in.frequency;
    out.channels = in.channels;
    MemorySampleStream source(in);
    // The count is not needed: a refused warp leaves `out` with its format and no samples.
    Warp(source, in.Frames(), keys, targetSeconds,
         [&](const float* d, int64_t n) { out.interleaved.insert(out.interleaved.end(), d, d + n * in.channels); });
    return out;
}

}  // namespace engine
