// Streaming decode of a sound from a file or from encoded bytes in memory, in blocks, so
// no file has to fit in memory whole (identity hashes, checks, streamed clips).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class AudioDecoder {
public:
    // Null with `error` (one line) when the file or bytes cannot be decoded.
    static std::unique_ptr<AudioDecoder> Open(const std::string& path, std::string& error);
    static std::unique_ptr<AudioDecoder> OpenMemory(std::shared_ptr<const std::string> bytes, std::string& error);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    int frequency() const { return rate; }
    int channels() const { return channelCount; }
    int64_t frames() const { return frameCount; }  // as the header says
    bool seekable() const { return canSeek; }

    // Up to `frames` interleaved frames; the count read (0 at the end or on a decode error).
    int64_t Read(float* out, int64_t frames);
    int64_t Read(short* out, int64_t frames);
    bool Seek(int64_t frame);

private:
    AudioDecoder() = default;
    struct Memory;
    std::unique_ptr<Memory> memory;
    void* file = nullptr;  // SNDFILE*
    int rate = 0;
    int channelCount = 0;
    int64_t frameCount = 0;
    bool canSeek = false;
};

}  // namespace engine
