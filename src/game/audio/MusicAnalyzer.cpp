#include "game/audio/MusicAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <iostream>

#include "engine/audio/AudioFile.h"
#include "engine/audio/BeatTracker.h"
#include "game/audio/MusicImport.h"
#include "game/audio/Soundtrack.h"

namespace game {

double MusicAnalyzer::WorstError(double period, double firstBeat, double truePeriod, double trueFirstBeat, int beats) {
    // Line the grids up at the true first beat, then compare the first and last beats.
    double k0 = std::round((trueFirstBeat - firstBeat) / period);
    double a0 = firstBeat + k0 * period;
    double e0 = a0 - trueFirstBeat;
    double e1 = (a0 + (beats - 1) * period) - (trueFirstBeat + (beats - 1) * truePeriod);
    return std::max(std::fabs(e0), std::fabs(e1));
}

int MusicAnalyzer::Run(const std::string& path, std::ostream& out) {
    std::string error;
    auto audio = engine::AudioFile::Read(path, error);
    if (!audio) {
        out << path << ": " << error << "\n";
        return 1;
    }
    auto a = MusicImport::Analyze(*audio, error);
    if (!a) {
        out << path << ": " << error << "\n";
        return 1;
    }
    out << fmt::format("tempo: {} bpm (measured {:.3f}{})\n", a->bpm, a->measuredBpm,
                       a->stretch != 1.0 ? fmt::format(", stretched by {:.5f}", a->stretch) : std::string());
    out << fmt::format("beat offset: {:.4f} beats (first beat at {:.4f} s)\n", a->beatOffset, a->firstBeat);
    out << "category: " << (a->category == PossibleTypes::EDM ? "EDM" : "Pop") << "\n";
    double trueBpm = 0, trueFirst = 0;
    if (Soundtrack::ReadTruthTag(engine::AudioFile::ReadComment(path), trueBpm, trueFirst)) {
        // The straight grid as fitted on the file itself, before any stretch.
        engine::BeatGrid g = engine::BeatTracker::Analyze(audio->Mono(), audio->frequency);
        int beats = static_cast<int>(audio->Seconds() * trueBpm / 60.0);
        double worst = WorstError(g.period, g.firstBeat, 60.0 / trueBpm, trueFirst, beats);
        out << fmt::format("grid worst error: {:.2f} ms over {} beats (true tempo {} bpm)\n", worst * 1000.0, beats,
                           trueBpm);
    }
    return 0;
}

int MusicAnalyzer::Hook(const engine::AppOptions& options) { return Run(options.analyzeMusic, std::cout); }

}  // namespace game
