/*
 * Reports from the command line what an import would make of one audio file. Run reads the file as
 * a stream, lets MusicImport::Analyze find tempo and grid, prints them, and can write the beat
 * times that BeatTimes maps back into the file's own seconds. When the file's comment carries a
 * true tempo, Run fits the plain grid once more and WorstError measures how far it strays.
 */
#include "game/audio/MusicAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <iostream>

#include "engine/audio/AudioFile.h"
#include "engine/audio/BeatTracker.h"
#include "game/audio/MusicImport.h"
#include "game/audio/Soundtrack.h"

namespace game {

// The gap between two even grids changes linearly, so its largest size is at the first or last
// beat. With periods 0.5 and 0.501 and first beats 0.02 and 1.0, k0 is 2, a0 is 1.02 and e0 is
// 0.02; over 101 beats e1 is 51.02 - 51.1 = -0.08, so the result is 0.08 s.
double MusicAnalyzer::WorstError(double period, double firstBeat, double truePeriod, double trueFirstBeat, int beats) {
    // Line the grids up at the true first beat, then compare the first and last beats.
    double k0 = std::round((trueFirstBeat - firstBeat) / period);
    double a0 = firstBeat + k0 * period;
    double e0 = a0 - trueFirstBeat;
    double e1 = (a0 + (beats - 1) * period) - (trueFirstBeat + (beats - 1) * truePeriod);
    return std::max(std::fabs(e0), std::fabs(e1));
}

std::vector<double> MusicAnalyzer::BeatTimes(const MusicImport::Analysis& a) {
    std::vector<double> times;
    if (a.bpm <= 0) return times;
    // The beat clock starts where the song's offset puts beat 0 and counts whole beats.
    const double spb = 60.0 / a.bpm;
    // An offset of -0.5 beats at 120 bpm puts beat 0 at 0.25 s. A positive offset puts it before
    // the audio, and those beats are skipped below.
    const double first = -static_cast<double>(a.beatOffset) * spb;
    for (long k = 0;; ++k) {
        double t = first + static_cast<double>(k) * spb;
        if (t >= a.seconds) break;
        if (t < 0.0) continue;
        if (a.warp.empty()) {
            // Played time times the stretch is file time: with a stretch of 128 / 127.6, a beat
            // played at 10 s lies at about 10.031 s in the file.
            times.push_back(t * a.stretch);
            continue;
        }
        // Back through the warp: linear between key points, the file's own rate outside them.
        auto next = std::lower_bound(a.warp.begin(), a.warp.end(), t,
                                     [](const std::pair<double, double>& key, double v) { return key.second < v; });
        if (next == a.warp.end()) {
            times.push_back(a.warp.back().first + (t - a.warp.back().second));
        } else {
            const std::pair<double, double> prev = next == a.warp.begin() ? std::pair<double, double>{0.0, 0.0} : *(next - 1);
            // Two key points at the same played time would divide by zero, so u is 0 there.
            const double u = next->second > prev.second ? (t - prev.second) / (next->second - prev.second) : 0.0;
            times.push_back(prev.first + u * (next->first - prev.first));
        }
    }
    return times;
}

int MusicAnalyzer::Run(const std::string& path, std::ostream& out, const std::string& beatsOut) {
    std::string error;
    // Read in blocks, as the import does: an hour of music is never whole in memory.
    auto audio = engine::FileSampleStream::Open(path, error);
    if (!audio) {
        out << path << ": " << error << "\n";
        return 1;
    }
    // With no sink and no mastering, nothing is encoded or stored.
    auto a = MusicImport::Analyze(*audio, error, {}, false);
    if (!a) {
        out << path << ": " << error << "\n";
        return 1;
    }
    out << fmt::format("tempo: {} bpm (measured {:.3f}{})\n", a->bpm, a->measuredBpm,
                       a->stretch != 1.0 ? fmt::format(", stretched by {:.5f}", a->stretch) : std::string());
    out << fmt::format("beat offset: {:.4f} beats (first beat at {:.4f} s)\n", a->beatOffset, a->firstBeat);
    out << "category by tempo: " << (a->category == PossibleTypes::EDM ? "EDM" : "Pop") << "\n";
    if (!beatsOut.empty()) {
        std::vector<double> beats = BeatTimes(*a);
        std::ofstream file(beatsOut, std::ios::binary | std::ios::trunc);
        for (double t : beats) file << fmt::format("{:.6f}\n", t);
        // Closing first flushes the buffer, so the check below also catches a late write error.
        file.close();
        if (!file) {
            out << beatsOut << ": cannot be written\n";
            return 1;
        }
        out << fmt::format("beats: {} written to {}\n", beats.size(), beatsOut);
    }
    double trueBpm = 0, trueFirst = 0;
    if (Soundtrack::ReadTruthTag(engine::AudioFile::ReadComment(path), trueBpm, trueFirst)) {
        // The straight grid as fitted on the file itself, before any stretch.
        engine::BeatFeed feed(audio->frequency());
        const int64_t frames = audio->Pass([&](const float*, const float* mono, int64_t n) { feed.Add(mono, static_cast<size_t>(n)); });
        engine::BeatGrid g = engine::BeatTracker::Track(feed).grid;
        int beats = static_cast<int>(static_cast<double>(frames) / audio->frequency() * trueBpm / 60.0);
        double worst = WorstError(g.period, g.firstBeat, 60.0 / trueBpm, trueFirst, beats);
        out << fmt::format("grid worst error: {:.2f} ms over {} beats (true tempo {} bpm)\n", worst * 1000.0, beats,
                           trueBpm);
    }
    return 0;
}

}  // namespace game
