// The size of the screen the game draws to, in pixels, as input, cameras and UI read it.
// A window of another shape than the game supports shows the game's screen in a centred area
// with bands beside it (pillarbox) or above and below (letterbox); width and height are the
// area's. The host writes the window's size at start and on every resize.
#pragma once
#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace engine {

struct Screen {
    static inline int width = 540;  // the game's area
    static inline int height = 1170;
    static inline float dpi = 160.0f;
    static inline bool fullScreen = false;
    // The window (drawable pixels) and where the area's bottom-left corner stands in it.
    static inline int windowWidth = 540;
    static inline int windowHeight = 1170;
    static inline int areaX = 0;
    static inline int areaY = 0;
    // The aspects (width / height) the game's layout supports; 0: any.
    static inline float minAspect = 0.0f;
    static inline float maxAspect = 0.0f;
    static inline glm::vec4 bandColor{0.0f, 0.0f, 0.0f, 1.0f};

    // A window of w × h pixels: the area is the largest centred rect of a supported aspect.
    static void Set(int w, int h) {
        windowWidth = w > 0 ? w : 1;
        windowHeight = h > 0 ? h : 1;
        width = windowWidth;
        height = windowHeight;
        const float aspect = static_cast<float>(windowWidth) / static_cast<float>(windowHeight);
        if (maxAspect > 0.0f && aspect > maxAspect)
            width = std::clamp(static_cast<int>(std::lround(static_cast<float>(windowHeight) * maxAspect)), 1, windowWidth);
        else if (minAspect > 0.0f && aspect < minAspect)
            height = std::clamp(static_cast<int>(std::lround(static_cast<float>(windowWidth) / minAspect)), 1, windowHeight);
        areaX = (windowWidth - width) / 2;
        areaY = (windowHeight - height) / 2;
    }
    // Limits the area's aspect (width / height) and fits the current window again.
    static void SetAspectLimits(float minWidthOverHeight, float maxWidthOverHeight) {
        minAspect = minWidthOverHeight;
        maxAspect = maxWidthOverHeight;
        Set(windowWidth, windowHeight);
    }
    // A window pixel (bottom-left origin) in area pixels; false on the bands.
    static bool WindowToArea(glm::vec2 window, glm::vec2& area) {
        area = window - glm::vec2(static_cast<float>(areaX), static_cast<float>(areaY));
        return area.x >= 0.0f && area.y >= 0.0f && area.x < static_cast<float>(width) && area.y < static_cast<float>(height);
    }
};

}  // namespace engine
