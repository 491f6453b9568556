// Which songs of the song list can be played yet: a song still being prepared in the
// background is not ready, and shows how far it is. A list nobody prepares is all ready.
#pragma once
#include <vector>

namespace game {

class SongReadiness {
public:
    // The line a tap on a song still being prepared shows.
    static constexpr const char* notReadyText = "This song is still being prepared";
    static constexpr const char* failedText = "This song could not be made";

    static bool Ready(int song);
    static bool Failed(int song);
    // 0 … 1; 1 for a ready song.
    static float Progress(int song);
    static bool AllReady();
    // Every song ready (a new song list, or none being prepared).
    static void Reset();
    static void Set(int song, bool ready, float progress, bool failed = false);
    // The song's entry went (an import that cannot be used): never ready, and no longer waited for.
    static void Drop(int song);

private:
    struct State {
        bool ready = true;
        bool failed = false;
        bool gone = false;
        float progress = 1.0f;
    };
    static inline std::vector<State> songs;
};

}  // namespace game
