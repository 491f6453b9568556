// The host for --headless runs and tests: no window, no GPU, a fixed frame time, and
// frames that run as fast as the machine allows, so runs repeat exactly.
#pragma once
#include "engine/app/Host.h"

namespace engine {

class HeadlessHost : public Host {
public:
    bool Init(const HostOptions& options) override {
        opts = options;
        return true;
    }
    bool PumpEvents() override { return true; }
    float FrameSeconds() override { return opts.fps > 0 ? 1.0f / opts.fps : 1.0f / 60.0f; }
    void Present() override {}
    bool IsHeadless() const override { return true; }
    int Width() const override { return opts.width; }
    int Height() const override { return opts.height; }

private:
    HostOptions opts;
};

}  // namespace engine
