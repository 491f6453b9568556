// The song data: the songs list and the song and effect patterns of the music folder. Any text
// either parses or is refused with a message naming the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "game/audio/Song.h"
#include "game/audio/SongPattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!game::SongCatalogue::Parse(text, "songs.json", error) && error.empty()) std::abort();
    for (const bool isEffect : {false, true}) {
        error.clear();
        if (!game::SongPattern::Parse(text, "song.json", error, isEffect) && error.empty()) std::abort();
    }
    return 0;
}
