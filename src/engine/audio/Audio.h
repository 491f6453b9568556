// The audio module's front: opens the SDL2 sound device (or the virtual device for headless
// runs and when no device opens) and joins the frame loop. The application calls Init and Shutdown.
#pragma once
#include <cstdint>
#include <vector>

namespace engine {

struct AudioOptions {
    bool headless = true;        // virtual device: sources advance exactly with the frame time
    float outputOffsetMs = 0.0f; // extra output delay the device does not report (all sounds)
    int deviceBufferFrames = 512;
};

class Audio {
public:
    static void Init(const AudioOptions& options);
    static void Shutdown();
    static bool UsingDevice();  // a real sound device is open
    // The app in the background: the sound device stops pulling (every voice holds its place)
    // and goes on where it stood on return. The virtual device stands still by itself then.
    static void SetPaused(bool paused);
    // Seconds from mixing to hearing; play positions are reported as heard.
    static float OutputLatencySeconds();

    // Virtual device only: keep the mixed output (interleaved stereo at 48 kHz) for inspection.
    static void BeginCapture();
    static std::vector<float> EndCapture();

    // The frame's time on the sound's clock: on a real device, while the clock reference plays
    // (AudioSource::SetClockReference), `wallSeconds` is steered so that game time follows its
    // heard position; without a device it comes back unchanged. Called once a frame, before the
    // frame runs; `nanos` is the frame's moment on the steady clock.
    static float SteerFrameSeconds(float wallSeconds);
    static float SteerFrameSeconds(float wallSeconds, int64_t nanos);
    // The steering's state (the rate it gives the frame time, its last phase error in seconds).
    static double ClockRate();
    static double ClockError();

    // Makes sure the module runs in the frame loop (a virtual device if Init was never
    // called, and again after FrameLoop::Reset). Sources call it when they play.
    static void Join();
};

}  // namespace engine
