#include "engine/audio/TimeStretcher.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cassert>

namespace engine {

AudioData TimeStretcher::Stretch(const AudioData& in, double tempo) {
    assert(tempo >= 0.5 && tempo <= 2.0);
    AudioData out;
    out.frequency = in.frequency;
    out.channels = in.channels;
    const int ch = in.channels;
    if (ch < 1 || in.Frames() == 0) return out;

    soundtouch::SoundTouch st;
    st.setSampleRate(static_cast<unsigned>(in.frequency));
    st.setChannels(static_cast<unsigned>(ch));
    st.setTempo(tempo);
    // Music settings: longer sequences and a wide seek keep beats crisp.
    st.setSetting(SETTING_USE_QUICKSEEK, 0);
    st.setSetting(SETTING_USE_AA_FILTER, 1);

    const long long frames = in.Frames();
    const long long expected = static_cast<long long>(static_cast<double>(frames) / tempo);
    out.interleaved.reserve(static_cast<size_t>(expected + 8192) * static_cast<size_t>(ch));
    std::vector<float> buffer(8192 * static_cast<size_t>(ch));
    auto drain = [&] {
        for (;;) {
            unsigned got = st.receiveSamples(buffer.data(), 8192);
            if (got == 0) break;
            out.interleaved.insert(out.interleaved.end(), buffer.begin(), buffer.begin() + got * static_cast<size_t>(ch));
        }
    };
    constexpr long long chunk = 4096;
    for (long long pos = 0; pos < frames; pos += chunk) {
        long long n = std::min(chunk, frames - pos);
        st.putSamples(in.interleaved.data() + pos * ch, static_cast<unsigned>(n));
        drain();
    }
    st.flush();
    drain();
    // flush() pads with silence; keep the length the tempo gives.
    if (out.Frames() > expected) out.interleaved.resize(static_cast<size_t>(expected) * static_cast<size_t>(ch));
    return out;
}

}  // namespace engine
