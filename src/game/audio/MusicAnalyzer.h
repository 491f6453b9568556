// The `--analyze-music FILE` entry point: prints the tempo, beat offset and category the
// import would give a file, and for the game's own renderings the grid's worst error.
#pragma once
#include <ostream>
#include <string>

#include "engine/app/Application.h"

namespace game {

class MusicAnalyzer {
public:
    // Exit code 0, or 1 (with one line) when the file cannot be analysed.
    static int Run(const std::string& path, std::ostream& out);
    static int Hook(const engine::AppOptions& options);
    // Worst distance in seconds between a fitted grid and the true one over `beats` beats.
    static double WorstError(double period, double firstBeat, double truePeriod, double trueFirstBeat, int beats);
};

}  // namespace game
