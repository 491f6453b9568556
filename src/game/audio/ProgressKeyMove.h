// Keeps per-song progress with its song when the number of songs changes: a song's keys are
// numbered by save id minus the song count, so every key moves by the change in the count.
#pragma once
#include "platform/KeyValueStore.h"

namespace game {

class ProgressKeyMove {
public:
    static constexpr const char* countKey = "musicCount";
    static constexpr const char* prefixes[] = {"highscore", "songPlayed", "songEnded"};

    // Renames every per-song key from its number under the stored count to its number under
    // `songCount`, stores the new count and writes the store. Returns how many keys moved.
    // Call before anything reads those keys. Without a stored count nothing moves.
    static int Apply(platform::KeyValueStore& store, int songCount);
};

}  // namespace game
