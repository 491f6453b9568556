// Facts about the device the game runs on: its model name (set with --device-model)
// and what is known of its audio output.
#pragma once
#include <string>

namespace platform {

struct DeviceInfoDef {
    std::string model = "Desktop";
    // Output latency of the audio device in milliseconds; -1 while unknown.
    int outputLatencyMs = -1;
};

class DeviceInfo {
public:
    static constexpr int UnknownLatency = -1;

    explicit DeviceInfo(DeviceInfoDef def = {});

    const std::string& Model() const { return def.model; }
    int OutputLatencyMs() const { return def.outputLatencyMs; }
    bool OutputLatencyKnown() const { return def.outputLatencyMs >= 0; }
    // The audio device reports its latency once it is open.
    void SetOutputLatencyMs(int latencyMs) { def.outputLatencyMs = latencyMs < 0 ? UnknownLatency : latencyMs; }

private:
    DeviceInfoDef def;
};

}  // namespace platform
