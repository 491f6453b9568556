/*
 * Guards an unread queue, a posting log and a set of seen texts with one mutex, so a text already
 * taken by Take is still refused by Post until Reset.
 */
#include "game/core/NoticeBoard.h"

namespace game {

void NoticeBoard::Post(const std::string& text) {
    std::lock_guard lock(mutex);
    // insert reports false for a duplicate, which then reaches neither list.
    if (!seen.insert(text).second) return;
    pending.push_back(text);
    posted.push_back(text);
}

std::optional<std::string> NoticeBoard::Take() {
    std::lock_guard lock(mutex);
    if (pending.empty()) return std::nullopt;
    std::string text = std::move(pending.front());
    pending.pop_front();
    return text;
}

std::deque<std::string> NoticeBoard::Posted() {
    std::lock_guard lock(mutex);
    return posted;
}

void NoticeBoard::Reset() {
    std::lock_guard lock(mutex);
    pending.clear();
    posted.clear();
    seen.clear();
}

}  // namespace game
