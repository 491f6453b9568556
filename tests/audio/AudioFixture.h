// A clean engine with the audio module on its virtual device for each test, plus helpers that
// synthesise clips and measure what came out of the mixer.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"

class AudioTest : public ::testing::Test {
protected:
    // Frequency turns sample positions into hertz with this, so it has to equal the rate of the
    // captured output.
    static constexpr int rate = 48000;
    static constexpr float dt = 1.0f / 60.0f;

    void SetUp() override {
        engine::FrameLoop::Reset();
        engine::Audio::Init({.headless = true});
    }
    void TearDown() override {
        // The frame loop is reset while audio is still up, so whatever it lets go of can still
        // reach the module.
        engine::FrameLoop::Reset();
        engine::Audio::Shutdown();
    }
    // Steps the engine by hand, with no real waiting: 60 frames at the default step are one second
    // of engine time.
    static void Frames(int n, float step = dt) {
        for (int i = 0; i < n; ++i) engine::FrameLoop::Frame(step);
    }
    static engine::AudioSource* Source(const std::shared_ptr<engine::AudioClip>& clip) {
        auto* s = engine::GameObject::Create("speaker")->AddComponent<engine::AudioSource>();
        // Playback then starts when the test calls Play, so a capture can begin before the first
        // sample.
        s->playOnAwake = false;
        s->SetClip(clip);
        return s;
    }
    static std::vector<float> Tone(float hz, float seconds, int frequency = rate, float level = 0.5f) {
        // A fraction of a sample is cut off, so the length is at most what was asked for.
        std::vector<float> v(static_cast<size_t>(seconds * frequency));
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = level * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) / frequency);
        return v;
    }
    static std::shared_ptr<engine::AudioClip> ToneClip(float hz, float seconds, int frequency = rate) {
        return engine::AudioClip::FromSamples("tone", frequency, 1, Tone(hz, seconds, frequency));
    }
    // A constant value in every sample, so any gain can be read straight from the output.
    static std::shared_ptr<engine::AudioClip> LevelClip(float level, float seconds, int frequency = rate) {
        return engine::AudioClip::FromSamples("level", frequency, 1,
                                              std::vector<float>(static_cast<size_t>(seconds * frequency), level));
    }
    // Left channel of captured stereo output.
    static std::vector<float> Left(const std::vector<float>& stereo) {
        std::vector<float> l(stereo.size() / 2);
        for (size_t i = 0; i < l.size(); ++i) l[i] = stereo[i * 2];
        return l;
    }
    // Frequency from upward zero crossings over [from, to), interpolated to a fraction of a sample.
    static double Frequency(const std::vector<float>& x, size_t from, size_t to) {
        double first = -1.0, last = -1.0;
        int crossings = 0;
        // Starts at 1 at the earliest because each step looks at the sample before it, and stops
        // at the end of x if `to` lies beyond it.
        for (size_t i = std::max<size_t>(from, 1); i < std::min(to, x.size()); ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
                // Places the crossing on the straight line between the two samples: -0.1 followed
                // by 0.3 crosses 0.25 of a sample after the first.
                double at = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
                // The first crossing only marks the start, so crossings counts whole periods
                // between first and last.
                if (first < 0) first = at;
                else ++crossings;
                last = at;
            }
        // Ten periods over 1090.9 samples give 10 * 48000 / 1090.9, about 440 Hz. With fewer than
        // two crossings, as in silence, the result is 0 and nothing is divided by zero.
        return crossings > 0 ? crossings * rate / (last - first) : 0.0;
    }
};
