// Asks a PulseAudio server how long this process's sound takes from being written to being
// heard (its playback stream's buffer plus the sink's latency). The client library is loaded
// when asked for, so a machine without it (or with another sound server) plays on unchanged.
#pragma once
#include <cstdint>
#include <vector>

namespace engine {

class PulseLatency {
public:
    PulseLatency();
    ~PulseLatency();
    PulseLatency(const PulseLatency&) = delete;
    PulseLatency& operator=(const PulseLatency&) = delete;

    // Connects to the server the environment names (or the default one); false without the
    // client library or a server answering within `timeoutSeconds`.
    bool Connect(double timeoutSeconds);
    // The latency of this process's playback stream, in seconds; false when the server has
    // no stream of this process or does not answer in time.
    bool StreamLatency(double& seconds, double timeoutSeconds);

    // One reading: the output line stood `lineAhead` frames past the frames written when the
    // server reported `serverFrames` of latency. Frames from mixing to hearing as the device's
    // line counts them (the median of the readings; the server's figure falls by a buffer
    // between two writes while the line goes on, so each reading gives the same sum).
    struct Reading {
        double lineAhead = 0.0;
        double serverFrames = 0.0;
    };
    static double OutputFrames(std::vector<Reading> readings);

private:
    struct Impl;
    Impl* impl = nullptr;
};

}  // namespace engine
