// The game's own little synthesiser: the effect sounds (click, coin, gem, die, firework,
// treasure) and click-track test songs with a bass line, made in memory at start.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/AudioClip.h"

namespace game {

class SoundSynth {
public:
    static constexpr int frequency = 44100;

    static std::shared_ptr<engine::AudioClip> Click();
    static std::shared_ptr<engine::AudioClip> Coin();
    static std::shared_ptr<engine::AudioClip> Gem();
    static std::shared_ptr<engine::AudioClip> Die();
    static std::shared_ptr<engine::AudioClip> Firework();
    static std::shared_ptr<engine::AudioClip> Treasure();

    // "clicktrack:SECONDS" → the track's length (1 … 600 s); nullopt for anything else.
    static std::optional<float> ParseGenerated(const std::string& source);
    // A click on every beat (accented each bar) over a bass line, `seconds` long.
    static std::shared_ptr<engine::AudioClip> TestSong(const std::string& name, int bpm, float seconds);
};

}  // namespace game
