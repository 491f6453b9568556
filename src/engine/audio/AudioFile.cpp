#include "engine/audio/AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace engine {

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
    d.interleaved.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
    return d;
}

bool AudioFile::WriteOgg(const std::string& path, const AudioData& data, const std::string& comment,
                         std::string& error) {
    std::error_code ec;
    std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    const std::string temp = path + ".part";
    SF_INFO info{};
    info.samplerate = data.frequency;
    info.channels = data.channels;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(temp.c_str(), SFM_WRITE, &info);
    if (!f) {
        error = std::string("cannot write ") + temp + " (" + sf_strerror(nullptr) + ")";
        return false;
    }
    double quality = 0.5;
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    if (!comment.empty()) sf_set_string(f, SF_STR_COMMENT, comment.c_str());
    // Vorbis takes modest blocks; a whole song in one call overruns its analysis buffers.
    const sf_count_t frames = data.Frames();
    sf_count_t put = 0;
    for (sf_count_t pos = 0; pos < frames;) {
        sf_count_t n = std::min<sf_count_t>(4096, frames - pos);
        sf_count_t w = sf_writef_float(f, data.interleaved.data() + pos * data.channels, n);
        if (w != n) break;
        put += w;
        pos += n;
    }
    int closed = sf_close(f);
    if (put != frames || closed != 0) {
        std::filesystem::remove(temp, ec);
        error = "cannot write " + path;
        return false;
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::string AudioFile::ReadComment(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    const char* c = sf_get_string(f, SF_STR_COMMENT);
    std::string text = c ? c : "";
    sf_close(f);
    return text;
}

}  // namespace engine
