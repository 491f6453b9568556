// Reads the shipped worlds from their data file and checks every record where it enters:
// a file that does not parse or breaks an invariant yields one message naming the file,
// the world and the field, and the start stops with exit code 2.
#pragma once
#include <string>
#include <vector>

#include "game/data/Data.h"

namespace game {

class WorldCatalog {
public:
    // Exit code of a start stopped by bad data.
    static constexpr int kBadDataExitCode = 2;
    static constexpr const char* kFileName = "worlds.json";

    // Loads every world of `path` into `worlds` (in file order). On failure `worlds` is left
    // empty and `error` holds the one-line reason.
    static bool Load(const std::string& path, std::vector<Data>& worlds, std::string& error);
    // The same from text; `fileName` only names the source in messages.
    static bool Parse(const std::string& text, const std::string& fileName, std::vector<Data>& worlds,
                      std::string& error);
    // The invariants of one loaded world; the first broken one is reported as "record.field: why".
    static bool Validate(const Data& world, std::string& fieldAndReason);
};

}  // namespace game
