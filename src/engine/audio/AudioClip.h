// A sound: decoded whole into memory when short, streamed from its file when long (songs),
// or made from samples in memory (synthesised effects, tests). Shared by the sources playing it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class AudioLoadMode { Auto, DecodeWhole, Stream };

struct AudioClipLoad {
    AudioLoadMode mode = AudioLoadMode::Auto;
    // With Auto, clips longer than this stream from disk.
    float streamLongerThanSeconds = 10.0f;
};

class AudioClip {
public:
    // OGG, FLAC, WAV, MP3, Opus and whatever else libsndfile reads. A missing or unreadable
    // file logs one line and gives null; a source with no clip plays nothing.
    static std::shared_ptr<AudioClip> Load(const std::string& path, const AudioClipLoad& load = {});
    // Interleaved float samples in [-1, 1]; null (and one log line) for bad arguments.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int frequency, int channels,
                                                  std::vector<float> interleaved);
    // An encoded file held in memory (music that could not be cached on disk): long clips
    // stream from the bytes as they would from a file. Null (and one log line) when undecodable.
    static std::shared_ptr<AudioClip> FromEncoded(std::string name, std::shared_ptr<const std::string> bytes,
                                                  const AudioClipLoad& load = {});

    const std::string& name() const { return clipName; }
    float length() const { return static_cast<float>(static_cast<double>(frames) / frequencyHz); }
    int frequency() const { return frequencyHz; }
    int channels() const { return channelCount; }
    int64_t samples() const { return frames; }  // per channel
    bool streamed() const { return isStreamed; }

    // Mixer internals: decoded frames with storedChannels (1 or 2) per frame, or the path to stream.
    const std::vector<float>& data() const { return decoded; }
    int storedChannels() const { return stored; }
    const std::string& path() const { return filePath; }
    // The encoded bytes a memory clip streams from (null for file clips).
    const std::shared_ptr<const std::string>& encoded() const { return encodedBytes; }

    AudioClip() = default;

private:
    std::string clipName;
    std::string filePath;
    int frequencyHz = 48000;
    int channelCount = 1;
    int stored = 1;
    int64_t frames = 0;
    bool isStreamed = false;
    std::vector<float> decoded;
    std::shared_ptr<const std::string> encodedBytes;
};

// Keeps the first two channels of interleaved frames (mono stays mono); used by loading and streaming.
void KeepFirstTwoChannels(const float* in, int inChannels, int64_t frames, float* out);

}  // namespace engine
