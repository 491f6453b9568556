// Messages the player must read once: a save that cannot be written, a damaged save set aside,
// a song that cannot be used. Any part of the game posts here; the screen shows them in turn.
#pragma once
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace game {

class NoticeBoard {
public:
    // Queues `text` to be shown; a text already posted since launch is not posted again.
    // Safe from any thread (preparation workers post too).
    static void Post(const std::string& text);
    // The next text to show, taken off the queue; none when the queue is empty.
    static std::optional<std::string> Take();
    // Every text posted since launch, in posting order (for the state dump and tests).
    static std::deque<std::string> Posted();
    // Forgets everything (a new game scene, a test).
    static void Reset();

private:
    static inline std::mutex mutex;
    static inline std::deque<std::string> pending;
    static inline std::deque<std::string> posted;
    static inline std::set<std::string> seen;
};

}  // namespace game
