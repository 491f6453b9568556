// The import record of the music cache: any text is either an analysis whose every value is
// in range or refused with a line naming the record and the field.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "game/audio/MusicImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    const std::string text(reinterpret_cast<const char*>(data), size);
    game::MusicImport::Analysis a;
    std::optional<uint64_t> saveHash;
    std::string warning;
    if (!game::MusicImport::ReadRecord(text, "record.json", a, saveHash, warning)) {
        if (warning.rfind("record.json: ", 0) != 0) std::abort();
        return 0;
    }
    const bool sane = a.bpm >= game::SongCatalogue::minBpm && a.bpm <= game::SongCatalogue::maxBpm &&
                      std::isfinite(a.stretch) && a.stretch >= 0.5 && a.stretch <= 2.0 && std::isfinite(a.firstBeat) &&
                      std::isfinite(a.beatOffset) && std::isfinite(a.seconds) &&
                      a.seconds >= game::MusicImport::minSeconds && saveHash.has_value();
    if (!sane) std::abort();
    return 0;
}
