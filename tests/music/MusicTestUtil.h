// Helpers of the music tests: a fresh temporary folder, file writing, click tracks and drum loops.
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

// Equal clicks on every beat over digital silence: no accent and no noise floor to lean on.
inline engine::AudioData PlainClicks(double bpm, double firstBeat, double seconds, int frequency = 44100) {
    engine::AudioData d;
    d.frequency = frequency;
    d.channels = 1;
    d.interleaved.assign(static_cast<size_t>(seconds * frequency), 0.0f);
    for (int k = 0;; ++k) {
        size_t start = static_cast<size_t>(std::llround((firstBeat + k * 60.0 / bpm) * frequency));
        if (start >= d.interleaved.size()) break;
        for (size_t i = 0; i < 1500 && start + i < d.interleaved.size(); ++i) {
            double s = static_cast<double>(i) / frequency;
            d.interleaved[start + i] += 0.6f * static_cast<float>(std::exp(-s * 60.0) * std::sin(2 * M_PI * 1800.0 * s));
        }
    }
    return d;
}

enum class Drums {
    Metal,    // kick on every beat and between, snare on 2 and 4, hats on the beat
    OffBeat,  // a soft four-on-the-floor kick under loud open hats on every off-beat
    Rock,     // kick on 1 and 3, snare on 2 and 4, hats on eighths
    OffBeatBass,  // clicks on every beat, a snare on 2 and 4, a bass note on every off-beat
};

// Beat times whose tempo ramps evenly from bpm·(1 − drift) to bpm·(1 + drift) over `seconds`.
inline std::vector<double> RampBeats(double bpm, double firstBeat, double seconds, double drift) {
    std::vector<double> beats;
    for (double t = firstBeat; t < seconds;) {
        beats.push_back(t);
        t += 60.0 / (bpm * (1.0 + drift * (2.0 * t / seconds - 1.0)));
    }
    return beats;
}

// A drum loop synthesised from a kick (falling sine), snare (noise and tone) and hats
// (differenced noise), mono, on the given beats.
inline engine::AudioData DrumLoopOn(Drums style, const std::vector<double>& beats, double seconds, int frequency = 44100) {
    engine::AudioData d;
    d.frequency = frequency;
    d.channels = 1;
    d.interleaved.assign(static_cast<size_t>(seconds * frequency), 0.0f);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    auto add = [&](double t, int kind, float gain) {
        const long start = std::lround(t * frequency);
        const long n = kind == 0   ? frequency * 3 / 10
                       : kind == 1 ? frequency / 5
                       : kind == 2 ? frequency / 20
                       : kind == 4 ? frequency * 34 / 1000
                       : kind == 5 ? frequency / 5
                                   : frequency / 4;
        double phase = 0.0;
        float prev = 0.0f;
        for (long i = 0; i < n && start + i < static_cast<long>(d.interleaved.size()); ++i) {
            if (start + i < 0) continue;
            const double s = static_cast<double>(i) / frequency;
            double v = 0.0;
            if (kind == 0) {  // kick
                phase += 2 * M_PI * (50.0 + 90.0 * std::exp(-s * 30.0)) / frequency;
                v = std::exp(-s * 9.0) * std::sin(phase);
            } else if (kind == 1) {  // snare
                v = 0.7 * u(rng) * std::exp(-s * 18.0) + 0.5 * std::exp(-s * 25.0) * std::sin(2 * M_PI * 190.0 * s);
            } else if (kind == 4) {  // click
                v = std::exp(-s * 60.0) * std::sin(2 * M_PI * 1800.0 * s);
            } else if (kind == 5) {  // bass note
                v = std::exp(-s * 12.0) * std::sin(2 * M_PI * 70.0 * s);
            } else {  // closed (2) or open (3) hat
                float x = u(rng);
                v = (x - prev) * std::exp(-s * (kind == 2 ? 70.0 : 14.0));
                prev = x;
            }
            d.interleaved[static_cast<size_t>(start + i)] += gain * static_cast<float>(v);
        }
    };
    for (size_t k = 0; k < beats.size(); ++k) {
        const double b = beats[k];
        const double period = k + 1 < beats.size() ? beats[k + 1] - b : k > 0 ? b - beats[k - 1] : 0.5;
        const double half = b + period / 2;
        const int bar = static_cast<int>(k % 4);
        switch (style) {
        case Drums::Metal:
            add(b, 0, 0.8f);
            add(half, 0, 0.5f);
            if (bar % 2) add(b, 1, 0.7f);
            add(b, 2, 0.3f);
            break;
        case Drums::OffBeat:
            add(b, 0, 0.55f);
            add(half, 3, 0.7f);
            if (bar % 2) add(b, 1, 0.35f);
            break;
        case Drums::OffBeatBass:  // clicks and a backbeat on the beat, the bass between
            add(b, 4, 0.5f);
            if (bar % 2) add(b, 1, 0.4f);
            add(half, 5, 0.6f);
            break;
        case Drums::Rock:
            if (bar % 2 == 0) add(b, 0, 0.9f);
            if (bar == 2) add(half, 0, 0.6f);
            if (bar % 2) add(b, 1, 0.6f);
            add(b, 2, 0.25f);
            add(half, 2, 0.18f);
            break;
        }
    }
    for (float& v : d.interleaved) v *= 0.5f;
    return d;
}

// The same with beats at firstBeat + k·60/bpm.
inline engine::AudioData DrumLoop(Drums style, double bpm, double firstBeat, double seconds, int frequency = 44100) {
    std::vector<double> beats;
    for (int k = 0; firstBeat + k * 60.0 / bpm < seconds; ++k) beats.push_back(firstBeat + k * 60.0 / bpm);
    return DrumLoopOn(style, beats, seconds, frequency);
}

}  // namespace musictest
