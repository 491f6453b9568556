/*
 * Decodes whole files into floats and encodes floats to OGG Vorbis in memory. Both encoders, the
 * one-call EncodeOgg and the block-wise OggEncoder, have libsndfile write through callbacks into a
 * growing byte buffer. That buffer is complete only once the handle is closed, so the bytes are
 * taken after sf_close and only when it succeeded. WriteOgg passes the finished bytes to
 * DurableFile. OggEncoder is used in the order Open, any number of Write calls, then one Finish.
 */
#include "engine/audio/AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/DurableFile.h"

namespace engine {

// A stereo frame of 0.2 and 0.6 gives 0.4. Frames() rounds down, so 5 values in 2 channels give 2
// mono samples and the odd value is left out.
std::vector<float> AudioData::Mono() const {
    std::vector<float> mono(static_cast<size_t>(Frames()));
    if (channels <= 0) return mono;
    for (size_t i = 0; i < mono.size(); ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += interleaved[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
        mono[i] = sum / static_cast<float>(channels);
    }
    return mono;
}

std::optional<AudioData> AudioFile::Read(const std::string& path, std::string& error) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        error = std::string("cannot be decoded (") + sf_strerror(nullptr) + ")";
        return std::nullopt;
    }
    // Refuses more than an hour of sound, which bounds the allocation below: at 44100 Hz the limit
    // is 158760000 frames. The lowest rate is 8000 Hz here, higher than the 1000 Hz that clips
    // accept.
    if (info.channels < 1 || info.samplerate < 8000 || info.samplerate > 384000 || info.frames <= 0 ||
        info.frames > static_cast<sf_count_t>(info.samplerate) * 3600) {
        sf_close(f);
        error = "has no usable audio (" + std::to_string(info.channels) + " channels at " +
                std::to_string(info.samplerate) + " Hz)";
        return std::nullopt;
    }
    AudioData d;
    d.frequency = info.samplerate;
    d.channels = info.channels;
    d.interleaved.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_count_t got = sf_readf_float(f, d.interleaved.data(), info.frames);
    sf_close(f);
    if (got <= 0) {
        error = "cannot be decoded (no frames)";
        return std::nullopt;
    }
    // Cuts the buffer to the frames that really decoded, so Frames() and Seconds() do not count a
    // tail of zeros.
    d.interleaved.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    return d;
}

namespace {

// A growing byte buffer behind libsndfile's virtual I/O, for encoding into memory.
struct ByteSink {
    // Grows as the encoder writes and is moved out as the result at the end.
    std::string bytes;
    sf_count_t position = 0;

    static sf_count_t Length(void* self) { return static_cast<sf_count_t>(static_cast<ByteSink*>(self)->bytes.size()); }
    static sf_count_t SeekTo(sf_count_t offset, int whence, void* self) {
        auto* b = static_cast<ByteSink*>(self);
        const sf_count_t size = static_cast<sf_count_t>(b->bytes.size());
        const sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? b->position + offset : size + offset;
        // Unlike a reader's seek, a target past the end is accepted; the bytes grow when something
        // is written there.
        if (to < 0) return -1;
        return b->position = to;
    }
    static sf_count_t ReadInto(void* out, sf_count_t count, void* self) {
        auto* b = static_cast<ByteSink*>(self);
        const sf_count_t size = static_cast<sf_count_t>(b->bytes.size());
        // A position past the end makes the difference negative, and the clamp turns that into a
        // read of 0 bytes.
        const sf_count_t n = std::clamp<sf_count_t>(size - b->position, 0, std::max<sf_count_t>(count, 0));
        if (n > 0) std::copy_n(b->bytes.data() + b->position, n, static_cast<char*>(out));
        b->position += n;
        return n;
    }
    static sf_count_t WriteFrom(const void* in, sf_count_t count, void* self) {
        auto* b = static_cast<ByteSink*>(self);
        if (count <= 0) return 0;
        const size_t end = static_cast<size_t>(b->position + count);
        // Grows only when the write passes the end; a write further back overwrites in place. With
        // 100 bytes, position 90 and count 20 the buffer becomes 110. After a seek past the end,
        // resize fills the gap with zeros.
        if (end > b->bytes.size()) b->bytes.resize(end);
        std::copy_n(static_cast<const char*>(in), count, b->bytes.data() + b->position);
        b->position += count;
        return count;
    }
    static sf_count_t Tell(void* self) { return static_cast<ByteSink*>(self)->position; }
};

}  // namespace

std::optional<std::string> AudioFile::EncodeOgg(const AudioData& data, const std::string& comment, std::string& error) {
    ByteSink sink;
    SF_VIRTUAL_IO io{ByteSink::Length, ByteSink::SeekTo, ByteSink::ReadInto, ByteSink::WriteFrom, ByteSink::Tell};
    SF_INFO info{};
    info.samplerate = data.frequency;
    info.channels = data.channels;
    // For writing, libsndfile takes the format from here, whereas a read fills the struct in
    // itself.
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!f) {
        error = std::string("cannot encode OGG (") + sf_strerror(nullptr) + ")";
        return std::nullopt;
    }
    double quality = 0.5;
    // Quality and comment both have to be set before the first samples: the quality steers the
    // encoder's setup, and a Vorbis stream carries its comments in a header ahead of the audio.
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    if (!comment.empty()) sf_set_string(f, SF_STR_COMMENT, comment.c_str());
    // Vorbis takes modest blocks; a whole song in one call overruns its analysis buffers.
    const sf_count_t frames = data.Frames();
    sf_count_t put = 0;
    for (sf_count_t pos = 0; pos < frames;) {
        // 10000 frames go out as 4096, 4096 and 1808. `pos` counts frames, so the data pointer
        // moves by pos * channels values.
        sf_count_t n = std::min<sf_count_t>(4096, frames - pos);
        sf_count_t w = sf_writef_float(f, data.interleaved.data() + pos * data.channels, n);
        // A short write ends the loop with `put` below `frames`, which the check after closing
        // reports as a failure.
        if (w != n) break;
        put += w;
        pos += n;
    }
    // Closing flushes the last of the stream into `sink`, so it must come before the bytes are
    // looked at, and its own result counts too.
    const int closed = sf_close(f);
    if (put != frames || closed != 0 || sink.bytes.empty()) {
        error = "cannot encode OGG";
        return std::nullopt;
    }
    return std::move(sink.bytes);
}

// Defined here so that the header needs to know neither the buffer nor libsndfile.
struct OggEncoder::Sink : ByteSink {};

OggEncoder::OggEncoder() : sink(std::make_unique<Sink>()) {}

OggEncoder::~OggEncoder() {
    // Runs with a handle only when Finish was not called. Closing can still write to the sink,
    // which as a member outlives this body.
    if (file) sf_close(static_cast<SNDFILE*>(file));
}

// On failure the half-made encoder is dropped with `file` still null, so its destructor closes
// nothing.
std::unique_ptr<OggEncoder> OggEncoder::Open(int frequency, int channels, const std::string& comment, std::string& error) {
    std::unique_ptr<OggEncoder> e(new OggEncoder());
    static SF_VIRTUAL_IO io{ByteSink::Length, ByteSink::SeekTo, ByteSink::ReadInto, ByteSink::WriteFrom, ByteSink::Tell};
    SF_INFO info{};
    info.samplerate = frequency;
    info.channels = channels;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    // The callbacks cast the void pointer straight back to ByteSink, so it has to be a ByteSink
    // pointer before it loses its type.
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, static_cast<ByteSink*>(e->sink.get()));
    if (!f) {
        error = std::string("cannot encode OGG (") + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    double quality = 0.5;
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    if (!comment.empty()) sf_set_string(f, SF_STR_COMMENT, comment.c_str());
    e->file = f;
    e->channelCount = channels;
    return e;
}

// `interleaved` holds frames * channels values in the channel count given to Open. Blocks of any
// size may be passed, as they are split here. A failure sticks: later calls write nothing and
// return false, so a caller may also leave the check to Finish.
bool OggEncoder::Write(const float* interleaved, int64_t frames) {
    // Vorbis takes modest blocks; a large one overruns its analysis buffers.
    for (int64_t pos = 0; pos < frames && !failed;) {
        const sf_count_t n = std::min<sf_count_t>(4096, frames - pos);
        if (sf_writef_float(static_cast<SNDFILE*>(file), interleaved + pos * channelCount, n) != n) failed = true;
        written += n;
        pos += n;
    }
    return !failed;
}

std::optional<std::string> OggEncoder::Finish(std::string& error) {
    const int closed = file ? sf_close(static_cast<SNDFILE*>(file)) : -1;
    // Cleared so that the destructor does not close the handle again. A second Finish finds it
    // null, takes -1 as the close result and reports an error.
    file = nullptr;
    // An encoder that was never given a frame counts as failed, even if it produced header bytes.
    if (failed || closed != 0 || sink->bytes.empty() || written == 0) {
        error = "cannot encode OGG";
        return std::nullopt;
    }
    return std::move(sink->bytes);
}

bool AudioFile::WriteOgg(const std::string& path, const AudioData& data, const std::string& comment,
                         std::string& error, int* errnoOut) {
    // Encoding finishes before the disk is touched, so a failure here leaves an existing file at
    // `path` alone. It also leaves `errnoOut` unset, as there is no system error to report.
    auto bytes = EncodeOgg(data, comment, error);
    if (!bytes) return false;
    DurableFile::Failure failure;
    if (!DurableFile::Write(path, *bytes, &failure)) {
        error = "cannot write " + failure.line;
        if (errnoOut) *errnoOut = failure.error;
        return false;
    }
    return true;
}

std::string AudioFile::ReadComment(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    const char* c = sf_get_string(f, SF_STR_COMMENT);
    // The text belongs to the handle, so it is copied before the close; a file without the tag
    // gives a null pointer.
    std::string text = c ? c : "";
    sf_close(f);
    return text;
}

}  // namespace engine
