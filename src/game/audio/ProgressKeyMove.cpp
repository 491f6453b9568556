#include "game/audio/ProgressKeyMove.h"

#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace game {

int ProgressKeyMove::Apply(platform::KeyValueStore& store, int songCount) {
    const bool known = store.HasKey(countKey);
    const int oldCount = store.GetInt(countKey, songCount);
    int moved = 0;
    if (known && oldCount != songCount) {
        const int shift = oldCount - songCount;
        struct Move {
            std::string prefix;
            int number;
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
                if (ec != std::errc() || end != last) continue;
                moves.push_back({p, number, it.value().get<int>()});
            }
        }
        // Every old key goes first, so a key moving onto another old key's number cannot be
        // overwritten by it afterwards.
        for (const Move& m : moves) store.DeleteKey(m.prefix + std::to_string(m.number));
        for (const Move& m : moves) store.SetInt(m.prefix + std::to_string(m.number + shift), m.value);
        moved = static_cast<int>(moves.size());
        engine::Log::Info("progress: {} song keys moved from {} to {} songs", moved, oldCount, songCount);
    }
    if (!known || oldCount != songCount) {
        store.SetInt(countKey, songCount);
        store.Save();
    }
    return moved;
}

}  // namespace game
