// The scene's light and fog: one sun, ambient light, and linear fog into a colour.
// Plain static data that the renderer reads every frame.
#pragma once
#include <glm/glm.hpp>

namespace engine {

struct RenderSettings {
    static inline bool fog = false;
    static inline glm::vec4 fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    static inline float fogStartDistance = 0.0f;    // along the view axis; no fog before it
    static inline float fogEndDistance = 300.0f;    // full fog from here
    static inline glm::vec3 ambientLight{0.45f, 0.45f, 0.5f};
    // The sun: the direction its light travels (normalised by the renderer) and its colour.
    static inline glm::vec3 sunDirection{-0.35f, -0.8f, 0.45f};
    static inline glm::vec3 sunColor{0.75f, 0.73f, 0.7f};

    static void Reset() {
        fog = false;
        fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
        fogStartDistance = 0.0f;
        fogEndDistance = 300.0f;
        ambientLight = {0.45f, 0.45f, 0.5f};
        sunDirection = {-0.35f, -0.8f, 0.45f};
        sunColor = {0.75f, 0.73f, 0.7f};
    }
};

}  // namespace engine
