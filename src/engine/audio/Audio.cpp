#include "engine/audio/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <string_view>
#include <thread>

#include "engine/audio/AudioStream.h"
#include "engine/audio/ClockDiscipline.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/PulseLatency.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Perf.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Mixes the frame's worth of sound on the main thread when there is no device to pull it.
class AudioSubsystem : public Subsystem {
public:
    void BeginFrame() override {
        ApplyServerLatency();
        // A real-time clock is mixed by the device's callback (or a test standing in for it).
        if (device != 0 || Mixer::Get().RealtimeClock()) return;
        pending += static_cast<double>(Time::unscaledDeltaTime) * Mixer::outputRate;
        auto frames = static_cast<int>(std::floor(pending));
        pending -= frames;
        while (frames > 0) {
            int n = std::min(frames, Mixer::maxBlock);
            Mixer::Get().Render(block.data(), n);
            if (capturing) capture.insert(capture.end(), block.begin(), block.begin() + n * Mixer::outputChannels);
            frames -= n;
        }
    }

    // The sound server's own latency, as last read: it takes the place of the device buffer
    // (a change under a millisecond is left alone).
    void ApplyServerLatency() {
        const int frames = serverFrames.load();
        if (frames < 0 || (serverApplied && std::abs(frames - latencyFrames) < Mixer::outputRate / 1000)) return;
        if (!serverApplied)
            Log::Info("audio: the sound server delays the output {:.1f} ms (buffer {:.1f} ms)", frames * 1e3 / Mixer::outputRate,
                      bufferFrames * 1e3 / Mixer::outputRate);
        serverApplied = true;
        latencyFrames = frames;
        Mixer::Get().SetOutputLatency(frames + OffsetFrames());
        Perf::Note("audioLatencySeconds", static_cast<double>(latencyFrames) / Mixer::outputRate + offsetMs / 1000.0);
        Perf::Note("audioServerLatencySeconds", static_cast<double>(frames) / Mixer::outputRate);
        static const int changeEvent = Perf::Counter("outputLatency");
        Perf::Event(changeEvent, static_cast<double>(frames) * 1e3 / Mixer::outputRate);
    }
    int OffsetFrames() const { return static_cast<int>(std::lround(offsetMs * Mixer::outputRate / 1000.0f)); }
    void StopProbe() {
        stopProbe = true;
        if (probe.joinable()) probe.join();
        stopProbe = false;
    }

    SDL_AudioDeviceID device = 0;
    std::thread probe;
    std::atomic<bool> stopProbe{false};
    std::atomic<int> serverFrames{-1};
    bool serverApplied = false;
    int latencyFrames = 0;  // frames from mixing to hearing: the server's figure, else the buffer
    ClockDiscipline discipline;
    uint32_t seenEpoch = 0;
    bool initialised = false;
    bool sdlAudioOurs = false;
    int bufferFrames = 0;
    float offsetMs = 0.0f;
    double pending = 0.0;
    bool capturing = false;
    std::vector<float> capture;
    std::array<float, Mixer::maxBlock * Mixer::outputChannels> block{};
};

AudioSubsystem& System() {
    static AudioSubsystem s;
    return s;
}

void Callback(void*, Uint8* stream, int bytes) {
    Mixer::Get().Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * Mixer::outputChannels));
}

bool OpenDevice(int bufferFrames, int& gotFrames) {
    AudioSubsystem& s = System();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Info("audio: no sound system ({}): playing silently on the virtual device", SDL_GetError());
            return false;
        }
        s.sdlAudioOurs = true;
    }
    SDL_AudioSpec want{};
    want.freq = Mixer::outputRate;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::outputChannels;
    want.samples = static_cast<Uint16>(bufferFrames);
    want.callback = Callback;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s.device == 0) {
        Log::Error("audio: cannot open the sound device ({}): playing silently on the virtual device", SDL_GetError());
        if (s.sdlAudioOurs) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.sdlAudioOurs = false;
        return false;
    }
    gotFrames = have.samples;
    // Running at once: while paused SDL hands the device silence without calling back, frames
    // the mixer's count never sees (the disk device writes them into its file ahead of the mix).
    SDL_PauseAudioDevice(s.device, 0);
    return true;
}

// Reads the PulseAudio server's latency for this process's stream against the device's line
// once the line has settled, then again every few seconds (an underrun or the server's own
// adjustment may change it); nothing when the library, the server or the stream is missing.
void ProbeServerLatency(AudioSubsystem* s) {
    using Clock = std::chrono::steady_clock;
    auto wait = [&](int ms) {
        for (int waited = 0; waited < ms && !s->stopProbe; waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !s->stopProbe.load();
    };
    Mixer& m = Mixer::Get();
    double ahead = 0.0;
    int64_t rendered = 0;
    const auto giveUp = Clock::now() + std::chrono::seconds(8);
    while (!m.LineAheadOfRender(Mixer::NowNanos(), ahead, rendered))
        if (!wait(20) || Clock::now() > giveUp) return;
    PulseLatency pulse;
    if (!pulse.Connect(1.0)) {
        Log::Info("audio: the sound server tells no latency; the device buffer is compensated");
        return;
    }
    // A reading counts only when the answer came back within a short time: the server's figure
    // belongs to some moment of the question's round trip, which is then known closely enough.
    constexpr int64_t maxRoundTrip = 1'500'000;
    int last = -1;
    for (int round = 0; !s->stopProbe; ++round) {
        std::vector<PulseLatency::Reading> readings;
        const size_t want = round == 0 ? 24 : 12;
        for (int tries = 0; readings.size() < want && tries < 200; ++tries) {
            double seconds = 0.0, before = 0.0, after = 0.0;
            int64_t renderedBefore = 0, renderedAfter = 0;
            const int64_t t0 = Mixer::NowNanos();
            const bool ok = m.LineAheadOfRender(t0, before, renderedBefore) && pulse.StreamLatency(seconds, 0.5);
            const int64_t t1 = Mixer::NowNanos();
            // A callback during the question leaves it unclear which write the answer counts.
            if (ok && t1 - t0 <= maxRoundTrip && m.LineAheadOfRender(t1, after, renderedAfter) && renderedAfter == renderedBefore)
                readings.push_back({0.5 * (before + after), seconds * Mixer::outputRate});
            if (!wait(7)) return;
        }
        if (readings.size() >= want / 2) {
            const double frames = PulseLatency::OutputFrames(readings);
            const int now = static_cast<int>(std::lround(frames));
            if (!(frames >= 0.0 && frames <= 0.5 * Mixer::outputRate)) {
                if (round == 0)
                    Log::Warning("audio: the sound server's latency reading {:.1f} ms is out of range; the device buffer is compensated",
                                 frames * 1e3 / Mixer::outputRate);
            } else if (s->serverFrames < 0 || (last >= 0 && std::abs(now - last) <= Mixer::outputRate / 1000)) {
                // The first reading is taken; a later change only when two rounds in a row agree on it.
                s->serverFrames = s->serverFrames < 0 ? now : (now + last) / 2;
            }
            last = now;
        }
        if (!wait(4000)) return;
    }
}

}  // namespace

void Audio::Init(const AudioOptions& options) {
    AudioSubsystem& s = System();
    if (s.initialised) Shutdown();
    s.initialised = true;
    s.pending = 0.0;
    s.discipline = ClockDiscipline{};
    s.seenEpoch = 0;
    s.offsetMs = std::isfinite(options.outputOffsetMs) ? options.outputOffsetMs : 0.0f;
    s.bufferFrames = 0;
    s.serverFrames = -1;
    s.serverApplied = false;
    int got = 0;
    bool real = !options.headless && OpenDevice(std::clamp(options.deviceBufferFrames, 64, 8192), got);
    if (real) s.bufferFrames = got;
    s.latencyFrames = s.bufferFrames;
    Mixer& m = Mixer::Get();
    m.SetBlockingStreams(!real);
    m.SetRealtimeClock(real);
    m.SetOutputLatency(s.latencyFrames + s.OffsetFrames());
    AudioStreamer::StartWorker();
    FrameLoop::Remove(&s);
    FrameLoop::Add(&s);
    Perf::AudioClock clock = [](int64_t& frames, int64_t& nanos) { Mixer::Get().OutputClock(frames, nanos); };
    Perf::SetAudioClock(real ? clock : nullptr);
    Perf::Note("audioLatencySeconds", OutputLatencySeconds());
    Perf::Note("audioRate", Mixer::outputRate);
    // SDL2 tells no latency of its own; a PulseAudio server is asked for its stream's.
    const char* driver = real ? SDL_GetCurrentAudioDriver() : nullptr;
    if (driver && std::string_view(driver) == "pulseaudio") s.probe = std::thread(ProbeServerLatency, &s);
}

void Audio::Shutdown() {
    AudioSubsystem& s = System();
    s.StopProbe();
    if (s.device != 0) {
        SDL_CloseAudioDevice(s.device);  // waits for a running callback
        s.device = 0;
    }
    if (s.sdlAudioOurs) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.sdlAudioOurs = false;
    FrameLoop::Remove(&s);
    Perf::SetAudioClock(nullptr);
    AudioStreamer::StopWorker();
    Mixer::Get().SetRealtimeClock(false);
    Mixer::Get().SetBlockingStreams(true);
    Mixer::Get().SetOutputLatency(0);
    s.initialised = false;
    s.capturing = false;
    s.capture.clear();
}

bool Audio::UsingDevice() { return System().device != 0; }

void Audio::SetPaused(bool paused) {
    AudioSubsystem& s = System();
    if (s.device == 0) return;
    // No callback runs while paused, so the line is started afresh before the device goes on.
    if (!paused) Mixer::Get().RestartDeviceLine();
    SDL_PauseAudioDevice(s.device, paused ? 1 : 0);
}

float Audio::OutputLatencySeconds() {
    const AudioSubsystem& s = System();
    return static_cast<float>(s.latencyFrames) / Mixer::outputRate + s.offsetMs / 1000.0f;
}

void Audio::BeginCapture() {
    AudioSubsystem& s = System();
    s.capture.clear();
    s.capturing = true;
}

std::vector<float> Audio::EndCapture() {
    AudioSubsystem& s = System();
    s.capturing = false;
    return std::move(s.capture);
}

float Audio::SteerFrameSeconds(float wallSeconds) { return SteerFrameSeconds(wallSeconds, Mixer::NowNanos()); }

float Audio::SteerFrameSeconds(float wallSeconds, int64_t nanos) {
    Mixer& m = Mixer::Get();
    // Headless runs and the virtual device keep the frame time as it is, to the bit.
    if (!m.RealtimeClock()) return wallSeconds;
    AudioSubsystem& s = System();
    const Mixer::ReferenceState ref = m.Reference(nanos);
    if (ref.epoch != s.seenEpoch) {
        // A start or seek of the reference: it meant its position for that frame's engine time.
        s.seenEpoch = ref.epoch;
        if (ref.seat) s.discipline.Seat(ref.seatEngineTime, ref.seatSeconds);
    }
    // Until anything has been timed to the reference, the device's own rate is taken outright.
    if (!s.discipline.referenced()) {
        if (double rate = m.DeviceRate(); rate > 0.0) s.discipline.SetFreeRate(rate);
    }
    const double scale = std::max(Time::timeScale, 0.0f);
    const double seconds = s.discipline.Frame(Time::time, wallSeconds, scale, ref.present ? &ref.seconds : nullptr);
    // The profiler's timeline keeps the phase error of each frame timed to the music (ms).
    static const int errorEvent = Perf::Counter("clockError");
    if (ref.present) Perf::Event(errorEvent, s.discipline.error() * 1e3);
    const auto steered = static_cast<float>(seconds);
    // The engine time this frame will stand at, as the frame loop sums it.
    const float unscaled = std::clamp(steered, 0.0f, Time::maximumDeltaTime);
    m.SetFrameStamp(nanos, Time::time + static_cast<double>(unscaled * std::max(Time::timeScale, 0.0f)));
    return steered;
}

double Audio::ClockRate() { return System().discipline.rate(); }
double Audio::ClockError() { return System().discipline.error(); }

void Audio::Join() {
    AudioSubsystem& s = System();
    if (!s.initialised) Init({});
    if (!FrameLoop::Has(&s)) FrameLoop::Add(&s);
}

}  // namespace engine
