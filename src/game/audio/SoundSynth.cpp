/*
 * Builds short mono effect sounds and click-track songs sample by sample in memory. The sound
 * makers size a silent buffer, mix decaying sine tones and seeded noise into it, limit the sum to
 * -1 … 1 and move the samples into a clip. The buffer's length is fixed first: the mixing helpers
 * add to what is already there and drop whatever runs past its end. No state is kept between
 * calls, so equal arguments give equal samples. ParseGenerated stands apart and only reads a track
 * length out of a text.
 */
#include "game/audio/SoundSynth.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

namespace game {
namespace {

constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;

std::vector<float> Silence(float seconds) {
    return std::vector<float>(static_cast<size_t>(seconds * SoundSynth::frequency), 0.0f);
}

// Adds a sine tone with an exponential decay, optionally gliding in pitch.
void AddTone(std::vector<float>& out, float start, float length, float hz, float endHz, float gain, float decay) {
    // Start and length are in seconds and must not be negative, as both become unsigned sample
    // counts.
    const size_t first = static_cast<size_t>(start * SoundSynth::frequency);
    const size_t count = static_cast<size_t>(length * SoundSynth::frequency);
    float phase = 0.0f;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        float t = static_cast<float>(i) / SoundSynth::frequency;
        float f = hz + (endHz - hz) * (t / length);
        // The phase is summed step by step because the pitch moves. Taking sin(twoPi * f * t)
        // instead would glide twice as far: 1800 to 1200 Hz would end sounding at 600 Hz.
        phase += twoPi * f / SoundSynth::frequency;
        float attack = std::min(1.0f, t * 400.0f);  // 2.5 ms, no click at the start
        out[first + i] += gain * attack * std::exp(-decay * t) * std::sin(phase);
    }
}

// Adds seeded noise with a decay (the crackle of a firework, the thud of a hit).
void AddNoise(std::vector<float>& out, float start, float length, float gain, float decay, uint32_t seed) {
    const size_t first = static_cast<size_t>(start * SoundSynth::frequency);
    const size_t count = static_cast<size_t>(length * SoundSynth::frequency);
    // The xorshift below never leaves zero, so a zero seed is replaced by 1.
    uint32_t x = seed ? seed : 1u;
    float low = 0.0f;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        float white = static_cast<float>(x) / 4294967295.0f * 2.0f - 1.0f;
        // A one-pole low-pass: each sample moves a fifth of the way to the white noise, which
        // dulls the hiss above roughly 1.6 kHz.
        low += 0.2f * (white - low);
        float t = static_cast<float>(i) / SoundSynth::frequency;
        out[first + i] += gain * std::exp(-decay * t) * low;
    }
}

std::shared_ptr<engine::AudioClip> Make(const char* name, std::vector<float> samples) {
    // Overlapping sounds add up: in Die the gains 0.6 and 0.5 could reach 1.1.
    for (float& s : samples) s = std::clamp(s, -1.0f, 1.0f);
    return engine::AudioClip::FromSamples(name, SoundSynth::frequency, 1, std::move(samples));
}

}  // namespace

std::shared_ptr<engine::AudioClip> SoundSynth::Click() {
    auto s = Silence(0.06f);
    AddTone(s, 0.0f, 0.06f, 1800.0f, 1200.0f, 0.5f, 70.0f);
    return Make("click", std::move(s));
}

std::shared_ptr<engine::AudioClip> SoundSynth::Coin() {
    auto s = Silence(0.35f);
    AddTone(s, 0.0f, 0.08f, 988.0f, 988.0f, 0.35f, 20.0f);   // B5
    AddTone(s, 0.07f, 0.28f, 1319.0f, 1319.0f, 0.4f, 12.0f);  // E6
    return Make("coin", std::move(s));
}

std::shared_ptr<engine::AudioClip> SoundSynth::Gem() {
    auto s = Silence(0.5f);
    const float notes[] = {1047.0f, 1319.0f, 1568.0f, 2093.0f};  // C6 E6 G6 C7
    // Each note starts 50 ms after the one before and is shortened by as much, so all ring to the
    // buffer's end: the last runs from 0.15 s for 0.35 s.
    for (int i = 0; i < 4; ++i) AddTone(s, 0.05f * static_cast<float>(i), 0.5f - 0.05f * static_cast<float>(i), notes[i], notes[i], 0.22f, 9.0f);
    return Make("gem", std::move(s));
}

std::shared_ptr<engine::AudioClip> SoundSynth::Die() {
    auto s = Silence(0.7f);
    AddTone(s, 0.0f, 0.7f, 220.0f, 55.0f, 0.6f, 5.0f);
    AddNoise(s, 0.0f, 0.25f, 0.5f, 14.0f, 7u);
    return Make("die", std::move(s));
}

std::shared_ptr<engine::AudioClip> SoundSynth::Firework() {
    auto s = Silence(0.8f);
    AddTone(s, 0.0f, 0.12f, 400.0f, 1600.0f, 0.25f, 10.0f);  // the whistle up
    AddNoise(s, 0.1f, 0.7f, 0.7f, 6.0f, 12345u);            // the burst
    return Make("firework", std::move(s));
}

std::shared_ptr<engine::AudioClip> SoundSynth::Treasure() {
    auto s = Silence(0.9f);
    const float notes[] = {784.0f, 988.0f, 1175.0f, 1568.0f};  // G5 B5 D6 G6
    for (int i = 0; i < 4; ++i) AddTone(s, 0.09f * static_cast<float>(i), 0.9f - 0.09f * static_cast<float>(i), notes[i], notes[i], 0.25f, 5.0f);
    return Make("treasure", std::move(s));
}

std::optional<float> SoundSynth::ParseGenerated(const std::string& source) {
    static constexpr std::string_view kind = "clicktrack:";
    if (source.rfind(kind, 0) != 0) return std::nullopt;
    const char* first = source.data() + kind.size();
    const char* last = source.data() + source.size();
    float seconds = 0.0f;
    auto [end, ec] = std::from_chars(first, last, seconds);
    // The whole rest must be the number, so "clicktrack:90s" fails. The range test is negated so
    // that NaN, which from_chars accepts, is refused too.
    if (ec != std::errc() || end != last || !(seconds >= 1.0f && seconds <= 600.0f)) return std::nullopt;
    return seconds;
}

std::shared_ptr<engine::AudioClip> SoundSynth::TestSong(const std::string& name, int bpm, float seconds) {
    auto s = Silence(seconds);
    const float spb = 60.0f / static_cast<float>(bpm);
    const float bass[] = {55.0f, 55.0f, 73.4f, 65.4f};  // A1 A1 D2 C2, one note per bar
    // Only whole beats are played: 10 s at 128 bpm is 21.3 beats, so 21 clicks.
    const int beats = static_cast<int>(seconds / spb);
    for (int b = 0; b < beats; ++b) {
        const float at = spb * static_cast<float>(b);
        const bool downbeat = b % 4 == 0;
        AddTone(s, at, 0.05f, downbeat ? 1760.0f : 1320.0f, downbeat ? 1760.0f : 1320.0f, downbeat ? 0.45f : 0.3f, 60.0f);
        // The bass note lasts a bar, or up to the track's end if that comes sooner. The bar number
        // b / 4 picks it: beat 9 is in bar 2, so 73.4 Hz.
        if (downbeat) AddTone(s, at, std::min(4.0f * spb, seconds - at), bass[(b / 4) % 4], bass[(b / 4) % 4], 0.35f, 1.2f);
        AddTone(s, at, std::min(spb, seconds - at), 2.0f * bass[(b / 4) % 4], 2.0f * bass[(b / 4) % 4], 0.12f, 4.0f);
    }
    return engine::AudioClip::FromSamples(name, frequency, 1, [&] {
        for (float& v : s) v = std::clamp(v, -1.0f, 1.0f);
        return std::move(s);
    }());
}

}  // namespace game
