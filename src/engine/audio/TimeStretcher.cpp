/*
 * Changes tempo by pushing a stream through SoundTouch in small chunks and handing on what comes
 * out after each. At the end the pipeline is flushed and the output held to the input length
 * divided by the tempo. The version for samples in memory runs the streaming one over them and
 * collects its blocks.
 */
#include "engine/audio/TimeStretcher.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cassert>
#include <vector>

namespace engine {

int64_t TimeStretcher::Stretch(SampleStream& in, double tempo, const SampleStream::Sink& out) {
    assert(tempo >= 0.5 && tempo <= 2.0);
    const int ch = in.channels();
    if (ch < 1 || !in.Rewind()) return 0;

    soundtouch::SoundTouch st;
    st.setSampleRate(static_cast<unsigned>(in.frequency()));
    st.setChannels(static_cast<unsigned>(ch));
    st.setTempo(tempo);
    // Music settings: longer sequences and a wide seek keep beats crisp.
    st.setSetting(SETTING_USE_QUICKSEEK, 0);
    st.setSetting(SETTING_USE_AA_FILTER, 1);

    long long frames = 0, made = 0, expected = 0;
    std::vector<float> buffer(8192 * static_cast<size_t>(ch));
    // flush() pads with silence; what is handed on stops at the length the tempo gives.
    auto drain = [&](bool last) {
        // Runs until SoundTouch has nothing ready. In the last call, frames past the expected
        // length are taken out but not handed on: 100000 frames at tempo 1.25 should give 80000,
        // so with 78000 made only 2000 more pass.
        for (;;) {
            unsigned got = st.receiveSamples(buffer.data(), 8192);
            if (got == 0) break;
            long long n = got;
            if (last) n = std::min<long long>(n, std::max(0ll, expected - made));
            if (n > 0) out(buffer.data(), n);
            made += n;
        }
    };
    constexpr long long chunk = 4096;
    std::vector<float> input(static_cast<size_t>(chunk) * static_cast<size_t>(ch));
    for (;;) {
        const int64_t n = in.Read(input.data(), chunk);
        if (n <= 0) break;
        frames += n;
        st.putSamples(input.data(), static_cast<unsigned>(n));
        // Emptying the pipeline after each chunk keeps memory use independent of the recording's
        // length.
        drain(false);
    }
    // Known only now, since a stream does not tell its length beforehand; drain(true) relies on it
    // being set.
    expected = static_cast<long long>(static_cast<double>(frames) / tempo);
    st.flush();
    drain(true);
    return made;
}

AudioData TimeStretcher::Stretch(const AudioData& in, double tempo) {
    AudioData out;
    out.frequency = in.frequency;
    out.channels = in.channels;
    // Empty input gives a result with the format set and no samples.
    if (in.channels < 1 || in.Frames() == 0) return out;
    const long long expected = static_cast<long long>(static_cast<double>(in.Frames()) / tempo);
    // One drain block of headroom, as more than the expected length can arrive before the cut
    // below.
    out.interleaved.reserve(static_cast<size_t>(expected + 8192) * static_cast<size_t>(in.channels));
    MemorySampleStream source(in);
    Stretch(source, tempo, [&](const float* d, int64_t n) {
        out.interleaved.insert(out.interleaved.end(), d, d + n * in.channels);
    });
    // Made before the end was known: keep the length the tempo gives.
    if (out.Frames() > expected) out.interleaved.resize(static_cast<size_t>(expected) * static_cast<size_t>(in.channels));
    return out;
}

}  // namespace engine
