/*
 * Wraps a libsndfile handle so that a file and a block of encoded bytes are read in the same way.
 * Both open functions refuse unusable formats, then copy the header's figures into the decoder,
 * which owns the handle until it is destroyed. For bytes in memory, libsndfile calls back into a
 * small reader that the decoder also owns. Reads and seeks count in frames, not in single values,
 * and move one shared position, so a Read goes on where the last Read or Seek left off.
 */
#include "engine/audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace engine {

// Encoded bytes read through libsndfile's virtual I/O, each decoder at its own position.
struct AudioDecoder::Memory {
    // Shared and const: several decoders can read the same bytes, and each keeps them alive.
    std::shared_ptr<const std::string> bytes;
    sf_count_t position = 0;

    static sf_count_t Length(void* self) { return static_cast<sf_count_t>(static_cast<Memory*>(self)->bytes->size()); }
    static sf_count_t SeekTo(sf_count_t offset, int whence, void* self) {
        auto* m = static_cast<Memory*>(self);
        const sf_count_t size = static_cast<sf_count_t>(m->bytes->size());
        // Any `whence` other than SEEK_SET and SEEK_CUR counts from the end.
        sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->position + offset : size + offset;
        // Landing exactly on the end is allowed, and the next read then gives 0. A refused seek
        // leaves the position as it was.
        if (to < 0 || to > size) return -1;
        return m->position = to;
    }
    static sf_count_t ReadInto(void* out, sf_count_t count, void* self) {
        auto* m = static_cast<Memory*>(self);
        const sf_count_t size = static_cast<sf_count_t>(m->bytes->size());
        // Limits the read to what is left: with 100 bytes, position 90 and count 20 it gives 10. A
        // negative count is raised to 0, which also keeps the clamp's upper bound from falling
        // below its lower one.
        const sf_count_t n = std::clamp<sf_count_t>(size - m->position, 0, std::max<sf_count_t>(count, 0));
        if (n > 0) std::memcpy(out, m->bytes->data() + m->position, static_cast<size_t>(n));
        m->position += n;
        return n;
    }
    // Fills the write entry of the callback table; the handles here are opened with SFM_READ.
    static sf_count_t WriteFrom(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* self) { return static_cast<Memory*>(self)->position; }
};

namespace {

// The frame count must be positive as well, so callers can size buffers and work out a length from
// it.
bool Usable(const SF_INFO& info) {
    return info.channels >= 1 && info.channels <= 16 && info.samplerate >= 1000 && info.samplerate <= 384000 &&
           info.frames > 0;
}

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::Open(const std::string& path, std::string& error) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) {
        error = std::string("cannot be decoded (") + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    if (!Usable(info)) {
        // No decoder owns the handle yet, so it has to be closed by hand.
        sf_close(f);
        error = "has no usable audio (" + std::to_string(info.channels) + " channels at " +
                std::to_string(info.samplerate) + " Hz)";
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> d(new AudioDecoder());
    d->file = f;
    d->rate = info.samplerate;
    d->channelCount = info.channels;
    d->frameCount = info.frames;
    d->canSeek = info.seekable != 0;
    return d;
}

std::unique_ptr<AudioDecoder> AudioDecoder::OpenMemory(std::shared_ptr<const std::string> bytes, std::string& error) {
    if (!bytes || bytes->empty()) {
        error = "cannot be decoded (no bytes)";
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> d(new AudioDecoder());
    d->memory = std::make_unique<Memory>();
    d->memory->bytes = std::move(bytes);
    // The table holds functions and no state, so one serves every decoder; the Memory passed as
    // user data tells them apart.
    static SF_VIRTUAL_IO io{Memory::Length, Memory::SeekTo, Memory::ReadInto, Memory::WriteFrom, Memory::Tell};
    SF_INFO info{};
    // Opening already reads the header through the callbacks, so the bytes must be in place before
    // this call.
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, d->memory.get());
    if (!f) {
        error = std::string("cannot be decoded (") + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    // Handed over before the format check, so that on the early return below the destructor closes
    // it.
    d->file = f;
    if (!Usable(info)) {
        error = "has no usable audio";
        return nullptr;
    }
    d->rate = info.samplerate;
    d->channelCount = info.channels;
    d->frameCount = info.frames;
    d->canSeek = info.seekable != 0;
    return d;
}

AudioDecoder::~AudioDecoder() {
    // The body runs before the members are destroyed, so `memory` is still there for any callback
    // made while closing.
    if (file) sf_close(static_cast<SNDFILE*>(file));
}

// `out` needs room for frames * channels() values, with all the source's channels and not just
// two. Fewer frames than asked for is a normal result near the end.
int64_t AudioDecoder::Read(float* out, int64_t frames) {
    if (!file || frames <= 0) return 0;
    const sf_count_t got = sf_readf_float(static_cast<SNDFILE*>(file), out, frames);
    return got > 0 ? got : 0;
}

int64_t AudioDecoder::Read(short* out, int64_t frames) {
    if (!file || frames <= 0) return 0;
    const sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(file), out, frames);
    return got > 0 ? got : 0;
}

// `frame` counts from the start, per channel. libsndfile answers -1 when it cannot seek, which
// comes back as false.
bool AudioDecoder::Seek(int64_t frame) { return file && sf_seek(static_cast<SNDFILE*>(file), frame, SEEK_SET) >= 0; }

}  // namespace engine
