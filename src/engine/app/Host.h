// What the frame loop runs on: a desktop window (SDL) or nothing at all (headless).
// The host pumps platform events into the input module and presents each frame.
#pragma once
#include <string>

namespace engine {

struct HostOptions {
    int width = 540;
    int height = 1170;
    float fps = 60.0f;  // headless: the fixed frame rate
    bool headless = false;
    std::string title = "Beatroll";
};

class Host {
public:
    virtual ~Host() = default;
    virtual bool Init(const HostOptions& options) = 0;
    // Reads platform events (input, focus, resize, close). False once the app should quit.
    virtual bool PumpEvents() = 0;
    // Seconds the coming frame stands for: measured in a window, fixed when headless.
    virtual float FrameSeconds() = 0;
    virtual void Present() = 0;
    virtual bool IsHeadless() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Writes the last presented frame as PNG; false when there is nothing to read.
    virtual bool SaveScreenshot(const std::string& /*path*/) { return false; }
};

}  // namespace engine
