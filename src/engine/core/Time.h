// Frame and physics timing with a global time scale, as every component reads it.
// The frame loop writes these; game code only reads them (and sets timeScale).
#pragma once

namespace engine {

struct Time {
    static constexpr float maximumDeltaTime = 1.0f / 3.0f;
    static inline float fixedDeltaTime = 0.02f;
    static inline float timeScale = 1.0f;
    static inline float deltaTime = 0.0f;           // frame time × timeScale; fixed step inside FixedUpdate
    static inline float unscaledDeltaTime = 0.0f;   // frame time, capped at maximumDeltaTime; 0 while frozen
    static inline float hostDeltaTime = 0.0f;       // the host's frame time, capped; it runs on while frozen
    static inline double time = 0.0;                // scaled game time since start
    static inline double unscaledTime = 0.0;
    static inline double fixedTime = 0.0;
    static inline int frameCount = 0;
    static inline int frameStamp = 0;               // raised as each frame begins; routine waits compare with it
    static inline bool inFixedStep = false;

    static void Reset() {
        fixedDeltaTime = 0.02f;
        timeScale = 1.0f;
        deltaTime = unscaledDeltaTime = hostDeltaTime = 0.0f;
        time = unscaledTime = fixedTime = 0.0;
        frameCount = 0;
        frameStamp = 0;
        inFixedStep = false;
    }
};

}  // namespace engine
