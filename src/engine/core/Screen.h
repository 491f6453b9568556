// The size of the screen the game draws to, in pixels, as input, cameras and UI read it.
// The host writes it at start and on every resize; headless runs keep the --window size.
#pragma once

namespace engine {

struct Screen {
    static inline int width = 540;
    static inline int height = 1170;
    static inline float dpi = 160.0f;
    static inline bool fullScreen = false;

    static void Set(int w, int h) {
        width = w > 0 ? w : 1;
        height = h > 0 ? h : 1;
    }
};

}  // namespace engine
