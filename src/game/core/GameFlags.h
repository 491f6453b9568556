// The game's own command-line flags as parsed at start. The composition root registers them
// with the engine's parser; the engine knows none of them.
#pragma once
#include <optional>
#include <string>

namespace game {

struct GameFlags {
    std::string ads = "fill";  // the simulated ad network's answer: fill, nofill or error
    bool analyticsReport = false;  // print the analytics funnel per song and exit
    std::string audioOffsetText;  // --audio-offset as typed; audioOffsetMs once checked
    std::optional<float> audioOffsetMs;
    bool demo = false;  // play one song with the autoplay bot, printing progress
    std::string analyzeMusic;  // a music file to analyse instead of playing
    std::string beatsOut;  // with analyzeMusic: where the beat times the game places go, one per line

    static GameFlags& Current() {
        static GameFlags flags;
        return flags;
    }
};

}  // namespace game
