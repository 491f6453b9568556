// The worlds file: any text either loads worlds that keep every record invariant or is
// refused with a message; it never crashes the start.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/world/WorldCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<game::Data> worlds;
    std::string error;
    if (game::WorldCatalog::Parse(text, "worlds.json", worlds, error)) {
        std::string why;
        for (const game::Data& world : worlds)
            if (!game::WorldCatalog::Validate(world, why)) std::abort();
    } else if (error.empty() || !worlds.empty()) {
        std::abort();
    }
    return 0;
}
