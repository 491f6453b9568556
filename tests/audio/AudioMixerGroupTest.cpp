// The "pitchShift" group parameter: a source at pitch p through a group shifted by 1/p plays
// p times faster in its own key, and its reported position stays what is heard.
#include <gmock/gmock.h>

#include "audio/AudioFixture.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Log.h"

using engine::Audio;
using engine::AudioMixerGroup;
using engine::AudioSource;

namespace {

constexpr float speedUp = 1.234375f;

TEST_F(AudioTest, AudioMixerGroupPitchShiftKeepsTheKeyAtTheHigherSpeed) {
    for (float p : {speedUp, 1.5f, 0.8f}) {
        SCOPED_TRACE(p);
        auto group = AudioMixerGroup::Create("music");
        AudioSource* s = Source(ToneClip(1000.0f, 10.0f));
        s->SetPitch(p);
        s->SetOutputAudioMixerGroup(group);
        ASSERT_TRUE(group->SetFloat("pitchShift", 1.0f / p));
        Audio::BeginCapture();
        s->Play();
        Frames(120);
        auto out = Left(Audio::EndCapture());
        EXPECT_NEAR(s->time(), 2.0f * p, 1e-3f);
        // Skip the effect's start-up; the rest is the tone in its own key.
        size_t settled = static_cast<size_t>(rate * 0.3);
        EXPECT_NEAR(Frequency(out, settled, out.size()), 1000.0, 10.0);
        engine::Destroy(s->gameObject());
        Frames(1);
    }
}

TEST_F(AudioTest, AudioMixerGroupLatencyIsMeasuredAndZeroWhenOff) {
    auto group = AudioMixerGroup::Create("music");
    EXPECT_FLOAT_EQ(group->LatencySeconds(), 0.0f);
    group->SetFloat("pitchShift", 1.0f / speedUp);
    EXPECT_GT(group->LatencySeconds(), 0.02f);
    EXPECT_LT(group->LatencySeconds(), 0.2f);
    group->SetFloat("pitchShift", 1.0f);
    EXPECT_FLOAT_EQ(group->LatencySeconds(), 0.0f);
}

// Clicks at known clip times; the time each click is heard must match the reported position.
TEST_F(AudioTest, AudioMixerGroupPitchShiftKeepsPositionsTrue) {
    constexpr float spacing = 0.25f;
    std::vector<float> clicks(static_cast<size_t>(8.0f * rate), 0.0f);
    for (float t = spacing; t < 8.0f; t += spacing) clicks[static_cast<size_t>(t * rate)] = 1.0f;
    auto clip = engine::AudioClip::FromSamples("clicks", rate, 1, clicks);
    for (float p : {speedUp, 1.5f}) {
        SCOPED_TRACE(p);
        auto group = AudioMixerGroup::Create("music");
        group->SetFloat("pitchShift", 1.0f / p);
        AudioSource* s = Source(clip);
        s->SetPitch(p);
        s->SetOutputAudioMixerGroup(group);
        Audio::BeginCapture();
        s->Play();
        std::vector<float> reported{0.0f};
        for (int f = 0; f < 180; ++f) {
            Frames(1);
            reported.push_back(s->time());
        }
        auto out = Left(Audio::EndCapture());
        int checked = 0;
        for (size_t i = 1; i + 1 < out.size(); ++i) {
            // A click comes out as a short burst: take its peak.
            if (std::fabs(out[i]) < 0.3f || std::fabs(out[i]) < std::fabs(out[i - 1]) || std::fabs(out[i]) < std::fabs(out[i + 1]))
                continue;
            double frame = static_cast<double>(i) / 800.0;
            size_t f0 = static_cast<size_t>(frame);
            if (f0 + 1 >= reported.size()) break;
            double heardAt = reported[f0] + (reported[f0 + 1] - reported[f0]) * (frame - f0);
            double nearestClick = std::round(heardAt / spacing) * spacing;
            EXPECT_NEAR(heardAt, nearestClick, 0.015 * p) << "output sample " << i;
            ++checked;
            i += 2000;  // past this burst
        }
        EXPECT_GE(checked, 10);
        engine::Destroy(s->gameObject());
        Frames(1);
    }
}

TEST_F(AudioTest, AudioMixerGroupEnteringOrLeavingDoesNotMoveThePosition) {
    auto group = AudioMixerGroup::Create("music");
    group->SetFloat("pitchShift", 1.0f / speedUp);
    AudioSource* s = Source(ToneClip(440.0f, 10.0f));
    s->SetPitch(speedUp);
    s->Play();
    Frames(60);
    float before = s->time();
    s->SetOutputAudioMixerGroup(group);
    EXPECT_FLOAT_EQ(s->time(), before);
    Frames(60);
    EXPECT_NEAR(s->time(), 2.0f * speedUp, 1e-3f);
    s->SetOutputAudioMixerGroup(nullptr);
    EXPECT_NEAR(s->time(), 2.0f * speedUp, 1e-3f);
    group->SetFloat("pitchShift", 1.0f / 1.5f);  // a new shift on a live group: no jump either
    Frames(60);
    EXPECT_NEAR(s->time(), 3.0f * speedUp, 1e-3f);
}

TEST_F(AudioTest, AudioMixerGroupParametersAreCheckedByName) {
    auto group = AudioMixerGroup::Create("music");
    engine::Log::BeginCapture();
    EXPECT_FALSE(group->SetFloat("pitchshift", 0.5f));
    EXPECT_FALSE(group->SetFloat("pitchShift", std::nanf("")));
    auto lines = engine::Log::EndCapture();
    EXPECT_EQ(lines.size(), 2u);
    float v = 0.0f;
    EXPECT_TRUE(group->GetFloat("pitchShift", v));
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_FALSE(group->GetFloat("reverb", v));
    EXPECT_TRUE(group->SetFloat("pitchShift", 100.0f));  // clamped to what the effect does
    group->GetFloat("pitchShift", v);
    EXPECT_FLOAT_EQ(v, 4.0f);
}

TEST_F(AudioTest, AudioMixerGroupDestroyedSendsItsSourcesStraightOut) {
    AudioSource* s = Source(LevelClip(0.5f, 2.0f));
    {
        auto group = AudioMixerGroup::Create("gone");
        s->SetOutputAudioMixerGroup(group);
        group->SetFloat("volume", 0.0f);
    }
    // The source still holds the group, so it stays silent; dropping it unmutes.
    s->Play();
    Audio::BeginCapture();
    Frames(1);
    EXPECT_FLOAT_EQ(Left(Audio::EndCapture())[100], 0.0f);
    s->SetOutputAudioMixerGroup(nullptr);
    Audio::BeginCapture();
    Frames(1);
    EXPECT_FLOAT_EQ(Left(Audio::EndCapture())[100], 0.5f);
}

}  // namespace
