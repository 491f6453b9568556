/*
 * Renumbers saved per-song entries after the song count has changed, then records the new count.
 * Apply plans the moves from a snapshot and touches the store once the plan is complete: deletes
 * first, then writes, then the count and a single save.
 */
#include "game/audio/ProgressKeyMove.h"

#include <charconv>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace game {

int ProgressKeyMove::Apply(platform::KeyValueStore& store, int songCount) {
    const bool known = store.HasKey(countKey);
    const int oldCount = store.GetInt(countKey, songCount);
    int moved = 0;
    const bool plausible = oldCount >= 1 && oldCount <= maxSongCount && songCount >= 0 && songCount <= maxSongCount;
    if (known && oldCount != songCount && !plausible)
        engine::Log::Warning("progress.json: \"{}\" is {}, not a song count; per-song keys left as they are",
                          countKey, oldCount);
    if (known && oldCount != songCount && plausible) {
        // With 10 songs stored and 12 now, shift is -2, so the song with save id 13 goes from
        // highscore3 to highscore1.
        const long long shift = static_cast<long long>(oldCount) - songCount;
        struct Move {
            std::string prefix;
            int number;
            int target;
            int value;
        };
        std::vector<Move> moves;
        nlohmann::json all = store.Snapshot();
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (!it.value().is_number_integer()) continue;
            const std::string& key = it.key();
            for (const char* prefix : prefixes) {
                std::string p(prefix);
                if (key.size() <= p.size() || key.compare(0, p.size(), p) != 0) continue;
                int number = 0;
                const char* first = key.data() + p.size();
                const char* last = key.data() + key.size();
                auto [end, ec] = std::from_chars(first, last, number);
                // The whole rest of the key must be a number, so "highscore12b" is left alone. A
                // minus sign is accepted, since ids below the song count give negative numbers.
                if (ec != std::errc() || end != last) continue;
                // Summed in 64 bits, so the range test below sees the true value instead of an
                // overflowed int.
                const long long target = number + shift;
                if (target < std::numeric_limits<int>::min() || target > std::numeric_limits<int>::max()) {
                    engine::Log::Warning("progress.json: key \"{}\" cannot move by {}; left as it is", key, shift);
                    continue;
                }
                moves.push_back({p, number, static_cast<int>(target), it.value().get<int>()});
            }
        }
        // Every old key goes first, so a key moving onto another old key's number cannot be
        // overwritten by it afterwards.
        for (const Move& m : moves) store.DeleteKey(m.prefix + std::to_string(m.number));
        for (const Move& m : moves) store.SetInt(m.prefix + std::to_string(m.target), m.value);
        moved = static_cast<int>(moves.size());
        engine::Log::Info("progress: {} song keys moved from {} to {} songs", moved, oldCount, songCount);
    }
    // An unchanged count writes nothing. On a first run, or when the stored count was implausible,
    // the count alone is written.
    if (!known || oldCount != songCount) {
        store.SetInt(countKey, songCount);
        store.Save();
    }
    return moved;
}

}  // namespace game
