// The mixer on a real-time clock (a device's callbacks simulated): where a sound requested in a
// frame starts in the output, and where the clock reference stands between callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Mixer.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"

namespace {

using engine::Mixer;

int64_t simulatedNow = 0;
int64_t SimulatedClock() { return simulatedNow; }

class MixerClock : public ::testing::Test {
protected:
    static constexpr int buffer = 512;
    static constexpr int rate = Mixer::outputRate;

    void SetUp() override {
        engine::FrameLoop::Reset();
        engine::Audio::Init({.headless = true});
        simulatedNow = Nanos(0.0);
        Mixer::SetSteadyClock(&SimulatedClock);
        Mixer::Get().SetRealtimeClock(true);
        Mixer::Get().SetOutputLatency(buffer);
    }
    void TearDown() override {
        engine::FrameLoop::Reset();
        Mixer::Get().SetRealtimeClock(false);
        Mixer::Get().SetOutputLatency(0);
        Mixer::SetSteadyClock(nullptr);
        engine::Audio::Shutdown();
    }
    static int64_t Nanos(double seconds) { return 1'000'000'000 + static_cast<int64_t>(std::llround(seconds * 1e9)); }
    // One callback of the device at `speed` × its nominal rate; the output is kept.
    void Callback() {
        std::vector<float> block(static_cast<size_t>(buffer) * Mixer::outputChannels);
        ++callbacks;
        const double at = static_cast<double>(callbacks * buffer) / (rate * speed) + gap;
        simulatedNow = Nanos(at);
        Mixer::Get().Render(block.data(), buffer, simulatedNow);
        for (int i = 0; i < buffer; ++i) left.push_back(block[static_cast<size_t>(i) * 2]);
    }
    double CallbackTime(long n) const { return static_cast<double>(n * buffer) / (rate * speed) + gap; }
    static engine::AudioSource* Source(std::vector<float> samples) {
        auto* s = engine::GameObject::Create("speaker")->AddComponent<engine::AudioSource>();
        s->playOnAwake = false;
        s->SetClip(engine::AudioClip::FromSamples("clip", rate, 1, std::move(samples)));
        return s;
    }

    double speed = 1.0;
    double gap = 0.0;  // seconds the device stood paused
    long callbacks = 0;
    std::vector<float> left;
};

// A coin's sound asked for in a frame starts whole, at the output frame of the frame's moment
// (one output latency before it is heard), not cut by the latency and the wait for the callback.
TEST_F(MixerClock, AnEffectStartsWholeAtItsFramesMoment) {
    std::vector<float> ramp(rate / 10);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.1f + 0.8f * static_cast<float>(i) / static_cast<float>(ramp.size());
    engine::AudioSource* coin = Source(ramp);
    for (int i = 0; i < 20; ++i) Callback();
    for (double into : {0.25, 0.8}) {
        SCOPED_TRACE(into);
        const double moment = CallbackTime(callbacks) + into * buffer / rate;
        Mixer::Get().SetFrameStamp(Nanos(moment), 1.0);
        simulatedNow = Nanos(moment + 0.003);  // the frame's work before it asks
        const size_t before = left.size();
        coin->Play();
        Callback();
        Callback();
        size_t first = before;
        while (first < left.size() && left[first] == 0.0f) ++first;
        ASSERT_LT(first, left.size());
        EXPECT_NEAR(static_cast<double>(first), moment * rate, 1.0) << "at the frame's moment";
        EXPECT_NEAR(left[first], ramp[0], 1e-3f) << "from the sound's first frame";
        coin->Stop();
        Callback();
    }
}

// The reference stands where its start meant it on the device's clock, also between callbacks
// and on a device off the nominal rate; its start carries the frame's engine time.
TEST_F(MixerClock, TheReferenceFollowsTheDevicesClock) {
    for (double s : {1.0, 1.03}) {
        SCOPED_TRACE(s);
        speed = s;
        callbacks = 0;
        Mixer::Get().SetRealtimeClock(true);  // a fresh line
        engine::AudioSource* music = Source(std::vector<float>(rate * 10, 0.25f));
        music->SetClockReference(true);
        for (int i = 0; i < 30; ++i) Callback();
        const double moment = CallbackTime(callbacks) + 0.004;
        Mixer::Get().SetFrameStamp(Nanos(moment), 7.5);
        simulatedNow = Nanos(moment + 0.002);  // the frame's work before it asks
        music->SetTime(2.0f);
        const uint32_t epoch = Mixer::Get().Reference(Nanos(moment)).epoch;
        music->Play();
        Mixer::ReferenceState r = Mixer::Get().Reference(Nanos(moment));
        EXPECT_EQ(r.epoch, epoch + 1);
        EXPECT_TRUE(r.seat);
        EXPECT_NEAR(r.seatSeconds, 2.0, 1e-9);
        EXPECT_EQ(r.seatEngineTime, 7.5);
        EXPECT_FALSE(r.present) << "not heard before its first callback";
        for (int i = 0; i < 40; ++i) Callback();
        for (double later : {0.0, 0.003, 0.007}) {
            const double w = CallbackTime(callbacks) + later;
            r = Mixer::Get().Reference(Nanos(w));
            ASSERT_TRUE(r.present);
            EXPECT_NEAR(r.seconds, 2.0 + s * (w - moment), 2e-5);
        }
        music->SetPitch(2.0f);
        Callback();
        simulatedNow = Nanos(CallbackTime(callbacks) + 0.005);
        EXPECT_NEAR(Mixer::Get().Reference(simulatedNow).seconds, music->time() / 2.0, 1e-5) << "position ÷ pitch";
        music->Pause();
        EXPECT_FALSE(Mixer::Get().Reference(simulatedNow).present);
        engine::DestroyImmediate(music->gameObject());
    }
}

// A sound server's latency learnt while music plays: what was written goes on without a skip,
// and the heard position stands that much further back (or ahead, for a shorter one).
TEST_F(MixerClock, ALatencyChangeKeepsTheSoundAndMovesTheHeardPosition) {
    for (int change : {240, -120}) {
        SCOPED_TRACE(change);
        std::vector<float> ramp(static_cast<size_t>(rate) * 4);
        for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / static_cast<float>(ramp.size());
        engine::AudioSource* music = Source(ramp);
        music->SetClockReference(true);
        for (int i = 0; i < 30; ++i) Callback();
        music->Play();
        for (int i = 0; i < 40; ++i) Callback();
        const double w = CallbackTime(callbacks) + 0.004;
        const double heard = Mixer::Get().Reference(Nanos(w)).seconds;
        Mixer::Get().SetOutputLatency(buffer + change);
        EXPECT_NEAR(Mixer::Get().Reference(Nanos(w)).seconds, heard - static_cast<double>(change) / rate, 1e-6);
        const size_t at = left.size();
        Callback();
        Callback();
        const float step = 1.0f / static_cast<float>(ramp.size());
        for (size_t i = at - 4; i + 1 < left.size(); ++i) ASSERT_NEAR(left[i + 1] - left[i], step, step * 1e-2) << "frame " << i;
        Mixer::Get().SetOutputLatency(buffer);
        engine::DestroyImmediate(music->gameObject());
    }
}

// A revive resumes the paused music and rewinds it in the same frame: the rewound position stands
// at that frame's moment, and the reference's start is noted for the clock.
TEST_F(MixerClock, AResumeAndRewindInOneFrameSeatsTheReference) {
    engine::AudioSource* music = Source(std::vector<float>(rate * 10, 0.25f));
    music->SetClockReference(true);
    for (int i = 0; i < 30; ++i) Callback();
    music->Play();
    for (int i = 0; i < 200; ++i) Callback();
    music->Pause();
    for (int i = 0; i < 50; ++i) Callback();
    const double moment = CallbackTime(callbacks) + 0.006;
    Mixer::Get().SetFrameStamp(Nanos(moment), 3.0);
    simulatedNow = Nanos(moment + 0.001);
    const uint32_t epoch = Mixer::Get().Reference(simulatedNow).epoch;
    music->UnPause();
    music->SetTime(0.5f);
    Mixer::ReferenceState r = Mixer::Get().Reference(simulatedNow);
    EXPECT_EQ(r.epoch, epoch + 1);
    EXPECT_NEAR(r.seatSeconds, 0.5, 1e-9);
    EXPECT_EQ(r.seatEngineTime, 3.0);
    for (int i = 0; i < 40; ++i) Callback();
    const double w = CallbackTime(callbacks) + 0.002;
    EXPECT_NEAR(Mixer::Get().Reference(Nanos(w)).seconds, 0.5 + (w - moment), 2e-5);
}

}  // namespace

// The app went to the background and the device stood paused: its callbacks resume seconds
// later, and the reference goes on from where it stood, on the device's new callbacks alone.
TEST_F(MixerClock, TheReferenceGoesOnFromWhereItStoodAfterADevicePause) {
    engine::AudioSource* music = Source(std::vector<float>(rate * 20, 0.25f));
    music->SetClockReference(true);
    music->Play();
    for (int i = 0; i < 80; ++i) Callback();
    const double before = Mixer::Get().Reference(Nanos(CallbackTime(callbacks))).seconds;
    gap = 2.5;
    Mixer::Get().RestartDeviceLine();  // what Audio::SetPaused(false) does on a device
    for (int resumed = 1; resumed <= 40; ++resumed) {
        Callback();
        if (resumed < 3 && resumed != 1) continue;
        for (double later : {0.0, 0.004}) {
            const Mixer::ReferenceState r = Mixer::Get().Reference(Nanos(CallbackTime(callbacks) + later));
            ASSERT_TRUE(r.present);
            EXPECT_NEAR(r.seconds, before + static_cast<double>(resumed * buffer) / rate + later, 1e-4)
                << resumed << " callbacks after the pause, " << later * 1e3 << " ms on";
        }
    }
    engine::DestroyImmediate(music->gameObject());
}
