// Whole audio files in memory: decoding any file libsndfile reads into float samples, and
// writing OGG Vorbis (the music cache) through a temporary file renamed into place.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AudioData {
    int frequency = 44100;
    int channels = 2;
    std::vector<float> interleaved;

    long long Frames() const { return channels > 0 ? static_cast<long long>(interleaved.size()) / channels : 0; }
    double Seconds() const { return frequency > 0 ? static_cast<double>(Frames()) / frequency : 0.0; }
    // The channels averaged.
    std::vector<float> Mono() const;
};

class AudioFile {
public:
    // Decodes the whole file; nullopt with `error` set to one line when it cannot be read.
    static std::optional<AudioData> Read(const std::string& path, std::string& error);
    // Writes OGG Vorbis with `comment` as its comment tag; a reader never sees a half-written
    // file, and the file is on disk when this returns (synced, as is its folder). `errnoOut`
    // receives the system's reason when the file system refused it.
    static bool WriteOgg(const std::string& path, const AudioData& data, const std::string& comment,
                         std::string& error, int* errnoOut = nullptr);
    // The same OGG Vorbis bytes, in memory; nullopt with `error` when they cannot be encoded.
    static std::optional<std::string> EncodeOgg(const AudioData& data, const std::string& comment, std::string& error);
    // The file's comment tag ("" when none or unreadable).
    static std::string ReadComment(const std::string& path);
};

// OGG Vorbis made block by block into memory (a long song is never whole as samples).
class OggEncoder {
public:
    // Null with `error` when the encoder cannot start.
    static std::unique_ptr<OggEncoder> Open(int frequency, int channels, const std::string& comment, std::string& error);
    ~OggEncoder();
    OggEncoder(const OggEncoder&) = delete;
    OggEncoder& operator=(const OggEncoder&) = delete;
    bool Write(const float* interleaved, int64_t frames);
    // The bytes; nullopt with `error` when any block or the end failed.
    std::optional<std::string> Finish(std::string& error);
    int64_t frames() const { return written; }

private:
    OggEncoder();
    struct Sink;
    std::unique_ptr<Sink> sink;
    void* file = nullptr;  // SNDFILE*
    int channelCount = 0;
    int64_t written = 0;
    bool failed = false;
};

}  // namespace engine
