// Whole audio files in memory: decoding any file libsndfile reads into float samples, and
// writing OGG Vorbis (the music cache) through a temporary file renamed into place.
#pragma once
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

}  // namespace engine
