// Keeps per-song progress with its song when the number of songs changes: a song's keys are
// numbered by save id minus the song count, so every key moves by the change in the count.
#pragma once
#include "platform/KeyValueStore.h"

namespace game {

class ProgressKeyMove {
public:
    static constexpr const char* countKey = "musicCount";
    static constexpr const char* prefixes[] = {"highscore", "songPlayed", "songEnded"};
    // No song list comes near this; a stored count outside 1 … maxSongCount is damage.
    static constexpr int maxSongCount = 100000;

    // Renames every per-song key from its number under the stored count to its number under
    // `songCount`, stores the new count and writes the store. Returns how many keys moved.
    // Call before anything reads those keys. Without a stored count nothing moves; with a count
    // that no song list has (0, negative, huge) nothing moves either, with a warning, and the
    // count is set to `songCount`. A key whose new number would not fit stays where it is. The
    // moved keys and the new count reach the disk in one save, so the file holds either the old
    // keys with the old count or the moved ones with the new.
    static int Apply(platform::KeyValueStore& store, int songCount);
};

}  // namespace game
