/*
 * Builds clips from a sound file, from raw samples or from encoded bytes in memory. Each way in
 * checks the format before it fills the clip, and a failure logs a warning and gives null. The two
 * encoded ways then choose: a streamed clip leaves with its metadata and a path or the bytes to
 * read later, while any other is decoded here into floats. Decoded samples are cut to at most two
 * channels and cleared of non-finite values before the clip is handed out.
 */
#include "engine/audio/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/audio/AudioDecoder.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
// AudioDecoder.cpp repeats these two limits as plain numbers, and FromEncoded is checked by those
// instead, so a change has to be made in both places.
constexpr int maxFrequency = 384000;
constexpr int maxChannels = 16;

// Drops the folder and the last extension: "music/intro.loop.ogg" gives "intro.loop".
std::string StemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }
}  // namespace

// `out` must hold frames * min(inChannels, 2) values. With 6 channels, frame 1 copies in[6] and
// in[7] to out[2] and out[3]; the other channels are dropped, not mixed in.
void KeepFirstTwoChannels(const float* in, int inChannels, int64_t frames, float* out) {
    const int outChannels = std::min(inChannels, 2);
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < outChannels; ++c) out[f * outChannels + c] = in[f * inChannels + c];
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, const AudioClipLoad& load) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        Log::Warning("audio: cannot read \"{}\": {}", path, sf_strerror(nullptr));
        return nullptr;
    }
    // Closes the handle as well as logging, so it may be used only while `file` is still open.
    auto fail = [&](const char* why) {
        Log::Warning("audio: cannot use \"{}\": {}", path, why);
        sf_close(file);
        return std::shared_ptr<AudioClip>();
    };
    if (info.channels < 1 || info.channels > maxChannels) return fail("unsupported channel count");
    if (info.samplerate < 1000 || info.samplerate > maxFrequency) return fail("unsupported sample rate");
    if (info.frames <= 0) return fail("no samples");

    auto clip = std::make_shared<AudioClip>();
    clip->clipName = StemOf(path);
    clip->filePath = path;
    clip->frequencyHz = info.samplerate;
    clip->channelCount = info.channels;
    // channelCount keeps the source's number of channels, while `stored` is the stride of the
    // decoded data: a 6-channel file has 6 and 2.
    clip->stored = std::min(info.channels, 2);
    clip->frames = info.frames;

    const double seconds = static_cast<double>(info.frames) / info.samplerate;
    // The limit itself still decodes whole: with the default 10 s at 48 kHz, 480000 frames are
    // decoded and 480001 are streamed.
    bool stream = load.mode == AudioLoadMode::Stream ||
                  (load.mode == AudioLoadMode::Auto && seconds > load.streamLongerThanSeconds);
    if (stream && !info.seekable) stream = false;  // a stream has to seek when it loops or jumps
    if (stream) {
        // `decoded` stays empty from here on; a streamed clip carries just its metadata and the
        // path to open again.
        clip->isStreamed = true;
        sf_close(file);
        return clip;
    }

    // Sized by the file's own channel count, since libsndfile writes every channel; the cut to two
    // comes after.
    std::vector<float> raw(static_cast<size_t>(info.frames) * info.channels);
    sf_count_t got = sf_readf_float(file, raw.data(), info.frames);
    sf_close(file);
    if (got <= 0) {
        Log::Warning("audio: cannot decode \"{}\"", path);
        return nullptr;
    }
    // The header's frame count can be higher than what really decodes, so the length follows the
    // frames read and no unread tail of `raw` gets in.
    clip->frames = got;
    clip->decoded.resize(static_cast<size_t>(got) * clip->stored);
    KeepFirstTwoChannels(raw.data(), info.channels, got, clip->decoded.data());
    // A float file can hold NaN or infinity, and one such value would spread through any sum it
    // enters; it becomes silence.
    for (float& s : clip->decoded)
        if (!std::isfinite(s)) s = 0.0f;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int frequency, int channels,
                                                  std::vector<float> interleaved) {
    // The channel check stands before the modulo, which would otherwise divide by zero. A partial
    // last frame is refused: 7 values in 2 channels give null.
    if (frequency < 1000 || frequency > maxFrequency || channels < 1 || channels > maxChannels ||
        interleaved.empty() || interleaved.size() % static_cast<size_t>(channels) != 0) {
        Log::Warning("audio: clip \"{}\" has bad samples ({} Hz, {} channels, {} values)", name, frequency, channels,
                  interleaved.size());
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->clipName = std::move(name);
    clip->frequencyHz = frequency;
    clip->channelCount = channels;
    clip->stored = std::min(channels, 2);
    clip->frames = static_cast<int64_t>(interleaved.size() / static_cast<size_t>(channels));
    if (channels <= 2) {
        // Mono and stereo already have the stored layout, so the buffer is taken over without a
        // copy.
        clip->decoded = std::move(interleaved);
    } else {
        clip->decoded.resize(static_cast<size_t>(clip->frames) * 2);
        KeepFirstTwoChannels(interleaved.data(), channels, clip->frames, clip->decoded.data());
    }
    for (float& s : clip->decoded)
        if (!std::isfinite(s)) s = 0.0f;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromEncoded(std::string name, std::shared_ptr<const std::string> bytes,
                                                  const AudioClipLoad& load) {
    std::string error;
    // `bytes` is passed as a copy of the pointer, because a streamed clip still needs it further
    // down. Null or empty bytes are turned down in there.
    auto decoder = AudioDecoder::OpenMemory(bytes, error);
    if (!decoder) {
        Log::Warning("audio: cannot use \"{}\" from memory: {}", name, error);
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->clipName = std::move(name);
    clip->frequencyHz = decoder->frequency();
    clip->channelCount = decoder->channels();
    clip->stored = std::min(decoder->channels(), 2);
    clip->frames = decoder->frames();
    const double seconds = static_cast<double>(clip->frames) / clip->frequencyHz;
    bool stream = load.mode == AudioLoadMode::Stream ||
                  (load.mode == AudioLoadMode::Auto && seconds > load.streamLongerThanSeconds);
    // Bytes that cannot seek are decoded whole even when Stream was asked for.
    if (stream && decoder->seekable()) {
        clip->isStreamed = true;
        // The decoder made here ends with this call; the clip shares ownership of the bytes, so
        // they outlive the caller's pointer.
        clip->encodedBytes = std::move(bytes);
        return clip;
    }
    std::vector<float> raw(static_cast<size_t>(clip->frames) * static_cast<size_t>(clip->channelCount));
    const int64_t got = decoder->Read(raw.data(), clip->frames);
    if (got <= 0) {
        // `name` was moved into the clip above, so the message takes it from there.
        Log::Warning("audio: cannot decode \"{}\" from memory", clip->clipName);
        return nullptr;
    }
    clip->frames = got;
    clip->decoded.resize(static_cast<size_t>(got) * static_cast<size_t>(clip->stored));
    KeepFirstTwoChannels(raw.data(), clip->channelCount, got, clip->decoded.data());
    for (float& s : clip->decoded)
        if (!std::isfinite(s)) s = 0.0f;
    return clip;
}

}  // namespace engine
