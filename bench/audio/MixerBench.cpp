// Cost of the audio thread's work: mixing many voices and the pitch-shift effect per block.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/PitchShifter.h"

namespace {
using engine::Mixer;

constexpr int tenMs = Mixer::outputRate / 100;

std::shared_ptr<engine::AudioClip> Tone(float hz, float seconds, int frequency) {
    std::vector<float> v(static_cast<size_t>(seconds * frequency) * 2);
    for (size_t i = 0; i < v.size() / 2; ++i)
        v[i * 2] = v[i * 2 + 1] = 0.05f * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) / frequency);
    return engine::AudioClip::FromSamples("tone", frequency, 2, std::move(v));
}
}  // namespace

// 10 ms of output with N looping stereo voices at assorted pitches (44.1 kHz clips, resampled).
static void BM_Mix10msOfVoices(benchmark::State& state) {
    Mixer& m = Mixer::Get();
    auto clip = Tone(440.0f, 2.0f, 44100);
    std::vector<Mixer::VoiceId> voices;
    for (int i = 0; i < state.range(0); ++i) {
        auto v = m.CreateVoice();
        m.SetClip(v, clip);
        m.SetParams(v, 0.5f, 0.8f + 0.01f * static_cast<float>(i), true, false);
        m.Play(v, 0);
        voices.push_back(v);
    }
    std::vector<float> out(tenMs * 2);
    for (auto _ : state) {
        m.Render(out.data(), tenMs);
        benchmark::DoNotOptimize(out.data());
    }
    for (auto v : voices) m.DestroyVoice(v);
    state.counters["voices"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Mix10msOfVoices)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

// One block of the music through a group with the endless mode's pitch shift (SoundTouch).
static void BM_PitchShiftBlock(benchmark::State& state) {
    Mixer& m = Mixer::Get();
    auto group = engine::AudioMixerGroup::Create("music");
    group->SetFloat("pitchShift", 1.0f / 1.234375f);
    auto clip = Tone(440.0f, 4.0f, 48000);
    auto v = m.CreateVoice();
    m.SetClip(v, clip);
    m.SetParams(v, 0.5f, 1.234375f, true, false);
    m.SetGroup(v, group->Slot());
    m.Play(v, 0);
    const int frames = static_cast<int>(state.range(0));
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (auto _ : state) {
        m.Render(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    m.DestroyVoice(v);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_PitchShiftBlock)->Arg(512)->Arg(tenMs)->Unit(benchmark::kMicrosecond);

// Measuring the effect's delay for a new pitch-shift value (main thread, once per value).
static void BM_PitchShiftMeasure(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(engine::PitchShifter::Measure(1.0f / 1.234375f));
}
BENCHMARK(BM_PitchShiftMeasure)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
