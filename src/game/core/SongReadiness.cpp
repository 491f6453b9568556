/*
 * Tracks the preparation state of songs by index, where an index outside the list counts as ready
 * and not failed.
 */
#include "game/core/SongReadiness.h"

#include <algorithm>

namespace game {

bool SongReadiness::Ready(int song) {
    return song < 0 || song >= static_cast<int>(songs.size()) || songs[static_cast<size_t>(song)].ready;
}

bool SongReadiness::Failed(int song) {
    return song >= 0 && song < static_cast<int>(songs.size()) && songs[static_cast<size_t>(song)].failed;
}

float SongReadiness::Progress(int song) {
    // Ready is true outside the list, so the index is used only when valid.
    return Ready(song) ? 1.0f : songs[static_cast<size_t>(song)].progress;
}

bool SongReadiness::AllReady() {
    return std::all_of(songs.begin(), songs.end(), [](const State& s) { return s.ready || s.gone; });
}

void SongReadiness::Reset() { songs.clear(); }

void SongReadiness::Set(int song, bool ready, float progress, bool failed) {
    if (song < 0) return;
    // Setting song 3 in an empty list also creates songs 0 to 2, which start out ready.
    if (song >= static_cast<int>(songs.size())) songs.resize(static_cast<size_t>(song) + 1);
    songs[static_cast<size_t>(song)] = {ready, failed, false, ready ? 1.0f : std::clamp(progress, 0.0f, 1.0f)};
}

void SongReadiness::Drop(int song) {
    // Set writes gone as false, so the flag has to be raised after it.
    Set(song, false, 0.0f, true);
    if (song >= 0) songs[static_cast<size_t>(song)].gone = true;
}

}  // namespace game
