// Helpers of the music tests: a fresh temporary folder, file writing and a click track.
#pragma once
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/AudioFile.h"

namespace musictest {

inline std::filesystem::path FreshDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("beatroll-music-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void Write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Dates a file an hour back: a file the import takes as finished.
inline void Settle(const std::filesystem::path& p) {
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
}

// Short decaying clicks on every beat (accented each bar) over quiet noise, mono.
inline engine::AudioData ClickTrack(double bpm, double firstBeat, double seconds, int frequency = 44100) {
    engine::AudioData d;
    d.frequency = frequency;
    d.channels = 1;
    d.interleaved.assign(static_cast<size_t>(seconds * frequency), 0.0f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    for (float& v : d.interleaved) v = noise(rng);
    const double period = 60.0 / bpm;
    for (int k = 0;; ++k) {
        double t = firstBeat + k * period;
        size_t start = static_cast<size_t>(std::llround(t * frequency));
        if (start >= d.interleaved.size()) break;
        float amp = k % 4 == 0 ? 0.9f : 0.6f;
        for (size_t i = 0; i < 1500 && start + i < d.interleaved.size(); ++i) {
            double s = static_cast<double>(i) / frequency;
            d.interleaved[start + i] += amp * static_cast<float>(std::exp(-s * 60.0) * std::sin(2 * M_PI * 1800.0 * s));
        }
    }
    return d;
}

}  // namespace musictest
