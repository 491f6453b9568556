// A sound read block by block from its start, as often as needed: a file decoded again on each
// pass, or decoded samples in memory. Long recordings are analysed and prepared through it
// without ever being whole in memory.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioFile.h"

namespace engine {

class AudioDecoder;

class SampleStream {
public:
    // Receives interleaved frames as they are made.
    using Sink = std::function<void(const float* interleaved, int64_t frames)>;

    virtual ~SampleStream() = default;
    virtual int frequency() const = 0;
    virtual int channels() const = 0;
    // Up to `frames` interleaved frames; 0 at the end (or where the rest cannot be decoded).
    virtual int64_t Read(float* out, int64_t frames) = 0;
    // Back to the first frame; false when the sound cannot be read again.
    virtual bool Rewind() = 0;

    // Every frame from the start, in blocks, each block as mono too; the frames read.
    int64_t Pass(const std::function<void(const float* interleaved, const float* mono, int64_t frames)>& each);
};

// A file, decoded again from the start on every pass.
class FileSampleStream : public SampleStream {
public:
    // Null with `error` when the file cannot be decoded.
    static std::unique_ptr<FileSampleStream> Open(const std::string& path, std::string& error);
    ~FileSampleStream() override;
    int frequency() const override;
    int channels() const override;
    int64_t Read(float* out, int64_t frames) override;
    bool Rewind() override;

private:
    FileSampleStream() = default;
    std::string path;
    std::unique_ptr<AudioDecoder> decoder;
};

// Decoded samples held by the caller.
class MemorySampleStream : public SampleStream {
public:
    explicit MemorySampleStream(const AudioData& audio) : audio(audio) {}
    int frequency() const override { return audio.frequency; }
    int channels() const override { return audio.channels; }
    int64_t Read(float* out, int64_t frames) override;
    bool Rewind() override {
        position = 0;
        return true;
    }

private:
    const AudioData& audio;
    int64_t position = 0;
};

}  // namespace engine
