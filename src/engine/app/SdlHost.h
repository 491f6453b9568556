// The desktop host: an SDL2 window with an OpenGL 3.3 core context, paced to 60 frames a
// second, that turns SDL's mouse, finger, key and gamepad events into the input module's events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/Host.h"
#include "engine/input/Input.h"

struct SDL_Window;

namespace engine {

class SdlHost : public Host {
public:
    static constexpr float targetFps = 60.0f;
    static constexpr float minimisedFps = 10.0f;  // nothing is seen: a few frames a second
    static constexpr float stickDeadZone = 0.15f;
    static constexpr int msaaSamples = 4;  // asked of the renderer

    SdlHost() = default;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;
    ~SdlHost() override;

    bool Init(const HostOptions& options) override;
    bool PumpEvents() override;
    float FrameSeconds() override;
    void Present() override;
    bool IsHeadless() const override { return false; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    bool SaveScreenshot(const std::string& path) override;

    void SetFullScreen(bool on);

private:
    bool CreateWindowAndContext(const HostOptions& options);
    void UpdateSize();
    // A pointer event at window pixels (bottom-left origin), mapped into the game's area; a
    // press on the bands beside it does nothing, and its moves and release are dropped too.
    void PushPointerInArea(long long source, PointerAction action, glm::vec2 windowPixels);
    void UpdatePause();
    void Pace();

    SDL_Window* window = nullptr;
    void* context = nullptr;  // SDL_GLContext
    std::vector<void*> pads;  // open SDL_GameController*
    std::vector<long long> bandPresses;  // pointers that went down on a band
    int width = 0, height = 0;          // drawable pixels
    int windowW = 0, windowH = 0;       // window coordinates (mouse events use them)
    bool minimised = false, focused = true;
    bool quit = false;
    bool firstFrame = true;
    uint64_t lastFrame = 0;   // performance counter at the previous FrameSeconds
    uint64_t frameStart = 0;  // performance counter when the current frame began
};

}  // namespace engine
