// The `--analyze-music FILE [--beats OUT]` entry point: prints the tempo, beat offset and
// category the import would give a file, and for the game's own renderings the grid's worst
// error; writes the times of the beats the game places, in the file's own seconds.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "game/audio/MusicImport.h"

namespace game {

class MusicAnalyzer {
public:
    // Exit code 0, or 1 (with one line) when the file cannot be analysed.
    static int Run(const std::string& path, std::ostream& out, const std::string& beatsOut = "");
    // The beats the game places for an analysis (the song's grid from its first beat to the
    // end of what plays), in seconds of the file before any stretch.
    static std::vector<double> BeatTimes(const MusicImport::Analysis& analysis);
    // Worst distance in seconds between a fitted grid and the true one over `beats` beats.
    static double WorstError(double period, double firstBeat, double truePeriod, double trueFirstBeat, int beats);
};

}  // namespace game
