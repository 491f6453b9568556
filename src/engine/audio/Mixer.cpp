#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <future>
#include <map>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioStream.h"
#include "engine/audio/PitchShifter.h"
#include "engine/core/Log.h"

namespace engine {

// Sections: pool · voice commands · groups · mixing

namespace {
// Measured timings by pitch shift (to 1e-4: a ramp may end a rounding away from its target).
// Main thread only; a prepared one is measured on a thread of its own and waited for if needed.
std::map<long, std::shared_future<PitchShifter::Timing>>& Timings() {
    static auto* cache = new std::map<long, std::shared_future<PitchShifter::Timing>>;
    return *cache;
}
long TimingKey(float pitchShift) { return std::lround(static_cast<double>(pitchShift) * 1e4); }
PitchShifter::Timing TimingFor(float pitchShift) {
    auto& cache = Timings();
    auto it = cache.find(TimingKey(pitchShift));
    if (it == cache.end()) {
        std::promise<PitchShifter::Timing> now;
        now.set_value(PitchShifter::Measure(pitchShift));
        it = cache.emplace(TimingKey(pitchShift), now.get_future().share()).first;
    }
    return it->second.get();
}
constexpr double endTolerance = 1e-6;  // clip frames
float Sane(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }
}  // namespace

namespace {
int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
std::atomic<int64_t (*)()> steadyClock{&SteadyNanos};
}  // namespace

int64_t Mixer::NowNanos() { return steadyClock.load()(); }

void Mixer::SetSteadyClock(int64_t (*clock)()) { steadyClock.store(clock ? clock : &SteadyNanos); }

Mixer& Mixer::Get() {
    // Never destroyed: sources may still release their voices while statics go away at exit.
    static Mixer* m = new Mixer;
    return *m;
}

Mixer::Mixer() : voices(maxVoices) {
    groups.resize(maxGroups);
    for (auto& g : groups) {
        g = std::make_unique<Group>();
        g->shifter = std::make_unique<PitchShifter>();
    }
}
Mixer::~Mixer() = default;

// ---- pool ----

Mixer::Voice* Mixer::Find(VoiceId v) {
    if (!v || v.index >= voices.size()) return nullptr;
    Voice& voice = voices[v.index];
    return voice.used && voice.generation == v.generation ? &voice : nullptr;
}
const Mixer::Voice* Mixer::Find(VoiceId v) const { return const_cast<Mixer*>(this)->Find(v); }

Mixer::VoiceId Mixer::CreateVoice() {
    std::lock_guard<std::mutex> lock(mutex);
    for (uint32_t i = 0; i < voices.size(); ++i) {
        Voice& v = voices[i];
        if (v.used) continue;
        uint32_t generation = v.generation + 1;
        if (generation == 0) generation = 1;
        v = Voice{};
        v.used = true;
        v.generation = generation;
        return {i, generation};
    }
    if (!warnedFull) Log::Info("audio: more than {} sources; the extra ones stay silent", maxVoices);
    warnedFull = true;
    return {};
}

void Mixer::DestroyVoice(VoiceId id) {
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<AudioStream> stream;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Voice* v = Find(id);
        if (!v) return;
        clip = std::move(v->clip);
        stream = std::move(v->stream);
        uint32_t generation = v->generation;
        *v = Voice{};
        v->generation = generation;
        if (IsReference(id)) reference = {};
    }
    if (stream) AudioStreamer::Unregister(stream.get());
}  // the clip and stream are freed here, on the main thread, outside the lock

// ---- voice commands ----

void Mixer::SetClip(VoiceId id, std::shared_ptr<AudioClip> clip) {
    std::shared_ptr<AudioStream> stream;
    if (clip && clip->streamed()) {
        stream = std::make_shared<AudioStream>(*clip);
        AudioStreamer::Register(stream);
    }
    std::shared_ptr<AudioClip> oldClip;
    std::shared_ptr<AudioStream> oldStream;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Voice* v = Find(id);
        if (!v) {
            if (stream) AudioStreamer::Unregister(stream.get());
            return;
        }
        oldClip = std::move(v->clip);
        oldStream = std::move(v->stream);
        v->clip = std::move(clip);
        v->stream = std::move(stream);
        v->reader = v->stream.get();
        v->data = v->clip && !v->clip->streamed() ? v->clip->data().data() : nullptr;
        v->channels = v->clip ? v->clip->storedChannels() : 1;
        v->frames = v->clip ? v->clip->samples() : 0;
        v->frequency = v->clip ? v->clip->frequency() : outputRate;
        v->playing = v->paused = v->seekPending = false;
        v->pos = 0.0;
        Rebase(*v);
        v->delay = 0;
    }
    if (oldStream) AudioStreamer::Unregister(oldStream.get());
}

void Mixer::SetParams(VoiceId id, float volume, float pitch, bool loop, bool mute) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = Find(id)) {
        v->volume = Sane(volume, 0.0f, 1.0f, 1.0f);
        v->pitch = Sane(pitch, 0.0f, maxPitch, 1.0f);
        v->loop = loop;
        v->mute = mute;
    }
}

void Mixer::SetGroup(VoiceId id, int group) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = Find(id)) v->group = group >= 0 && group < maxGroups && groups[group]->used ? group : -1;
}

void Mixer::Play(VoiceId id, int64_t delayFrames) {
    AudioStream* reader = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Voice* v = Find(id);
        if (!v) return;
        if (!v->seekPending) v->pos = 0.0;
        Rebase(*v);
        v->seekPending = false;
        v->playing = true;
        v->paused = false;
        v->delay = std::max<int64_t>(delayFrames, 0);
        v->requestNanos = RequestNanos();
        v->seekNanos = 0;
        v->wholeStart = realtimeClock && !IsReference(id);
        if (IsReference(id)) NoteReferenceStart(*v, v->delay);
        reader = v->reader;
        if (reader) reader->Want(static_cast<int64_t>(v->pos + LeadFrames(*v) * v->pitch * v->frequency / outputRate));
    }
    if (reader) AudioStreamer::Wake();
}

void Mixer::Pause(VoiceId id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = Find(id); v && v->playing && !v->paused) {
        // On a device the sound stops where the frame that paused it stood (the device may
        // have played on a little; that part is heard again on resuming).
        if (realtimeClock && v->requestNanos == 0 && v->seekNanos == 0 && v->delay == 0 && !v->wholeStart) {
            v->pos = std::max(HeardPosition(*v, RequestNanos()), 0.0);
            Rebase(*v);
        }
        v->paused = true;
        v->requestNanos = 0;  // a start still due is mixed from where it stands when resumed
        v->seekNanos = 0;
    }
}

void Mixer::UnPause(VoiceId id) {
    std::lock_guard<std::mutex> lock(mutex);
    Voice* v = Find(id);
    if (!v || !v->paused) return;
    v->paused = false;
    // It goes on from the frame that resumed it, not from the next callback.
    if (realtimeClock && v->playing) v->requestNanos = RequestNanos();
}

void Mixer::Stop(VoiceId id) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = Find(id)) {
        v->playing = v->paused = v->seekPending = false;
        v->pos = 0.0;
        Rebase(*v);
        v->delay = 0;
        v->requestNanos = v->seekNanos = 0;
        v->wholeStart = false;
    }
}

void Mixer::SetPosition(VoiceId id, double sourceFrames) {
    AudioStream* reader = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        Voice* v = Find(id);
        if (!v || v->frames <= 0) return;
        double maxPos = std::nextafter(static_cast<double>(v->frames), 0.0);
        v->pos = std::isfinite(sourceFrames) ? std::clamp(sourceFrames, 0.0, maxPos) : 0.0;
        Rebase(*v);
        if (!v->playing) v->seekPending = true;
        if (v->playing && !v->paused) {
            // A seek while playing takes effect where the frame that asked for it stood (a start
            // or resume still due in this frame already does).
            if (v->requestNanos == 0) v->seekNanos = RequestNanos();
            if (IsReference(id)) NoteReferenceStart(*v, v->delay);
        }
        reader = v->reader;
        if (reader) reader->Want(static_cast<int64_t>(v->pos + LeadFrames(*v) * v->pitch * v->frequency / outputRate));
    }
    if (reader) AudioStreamer::Wake();
}

Mixer::VoiceState Mixer::State(VoiceId id) const {
    std::lock_guard<std::mutex> lock(mutex);
    const Voice* v = Find(id);
    if (!v) return {};
    double pos = realtimeClock ? std::max(HeardPosition(*v, NowNanos()), 0.0) : v->pos;
    VoiceState s;
    s.playing = v->playing && !v->paused;
    s.paused = v->paused;
    s.samples = static_cast<int64_t>(pos);
    s.seconds = pos / v->frequency;
    return s;
}

// ---- groups ----

int Mixer::CreateGroup() {
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < maxGroups; ++i) {
        Group& g = *groups[i];
        if (g.used) continue;
        g.used = true;
        g.volume = 1.0f;
        g.pitchShift = 1.0f;
        g.shifting = false;
        g.latency = 0;
        return i;
    }
    Log::Info("audio: more than {} mixer groups; the extra ones play straight to the output", maxGroups);
    return -1;
}

void Mixer::DestroyGroup(int group) {
    if (group < 0 || group >= maxGroups) return;
    std::lock_guard<std::mutex> lock(mutex);
    groups[group]->used = false;
    groups[group]->shifting = false;
    for (Voice& v : voices)
        if (v.group == group) v.group = -1;
}

void Mixer::SetGroupVolume(int group, float volume) {
    if (group < 0 || group >= maxGroups) return;
    std::lock_guard<std::mutex> lock(mutex);
    groups[group]->volume = Sane(volume, 0.0f, 1.0f, 1.0f);
}

void Mixer::SetGroupPitchShift(int group, float pitchShift) {
    if (group < 0 || group >= maxGroups) return;
    pitchShift = Sane(pitchShift, 1.0f / maxPitch, maxPitch, 1.0f);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!groups[group]->used || groups[group]->pitchShift == pitchShift) return;
    }
    // Unshifted sound skips SoundTouch altogether: no cost and no delay.
    PitchShifter::Timing timing = pitchShift == 1.0f ? PitchShifter::Timing{} : TimingFor(pitchShift);
    std::lock_guard<std::mutex> lock(mutex);
    Group& g = *groups[group];
    g.pitchShift = pitchShift;
    g.shifting = pitchShift != 1.0f;
    g.latency = g.shifting ? timing.latency : 0;
    if (g.shifting) g.shifter->Reset(pitchShift, timing);
}

void Mixer::PrepareGroupPitchShift(float pitchShift) {
    pitchShift = Sane(pitchShift, 1.0f / maxPitch, maxPitch, 1.0f);
    if (pitchShift == 1.0f || Timings().count(TimingKey(pitchShift))) return;
    Timings().emplace(TimingKey(pitchShift),
                      std::async(std::launch::async, [pitchShift] { return PitchShifter::Measure(pitchShift); }).share());
}

int Mixer::GroupLatency(int group) const {
    if (group < 0 || group >= maxGroups) return 0;
    std::lock_guard<std::mutex> lock(mutex);
    return groups[group]->used ? groups[group]->latency : 0;
}

void Mixer::SetOutputLatency(int frames) {
    std::lock_guard<std::mutex> lock(mutex);
    const int change = frames - outputLatency;
    outputLatency = frames;
    if (change == 0 || !realtimeClock) return;
    // What was written stays as it is: a voice being heard now stands that much further back
    // (or ahead) of its read position, so the sound goes on without a skip.
    for (Voice& v : voices) {
        if (!v.used || !v.playing || v.paused || v.delay > 0 || v.requestNanos > 0 || v.seekNanos > 0) continue;
        v.pos = std::max(0.0, v.pos - static_cast<double>(change) * v.pitch * v.frequency / outputRate);
        Rebase(v);
    }
}

void Mixer::SetBlockingStreams(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    blockingStreams = on;
}

void Mixer::SetRealtimeClock(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    realtimeClock = on;
    lastRenderNanos = 0;
    deviceClock.Reset();
    frameNanos = 0;
    seatValid = false;
}

void Mixer::RestartDeviceLine() {
    std::lock_guard<std::mutex> lock(mutex);
    lastRenderNanos = 0;
    deviceClock.Reset();
}

bool Mixer::RealtimeClock() const {
    std::lock_guard<std::mutex> lock(mutex);
    return realtimeClock;
}

// ---- the clock reference ----

void Mixer::SetClockReference(VoiceId id, bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!Find(id)) return;
    if (on) reference = id;
    else if (IsReference(id)) reference = {};
}

void Mixer::SetFrameStamp(int64_t nanos, double engineTime) {
    std::lock_guard<std::mutex> lock(mutex);
    frameNanos = nanos;
    frameEngineTime = engineTime;
}

int64_t Mixer::RequestNanos() const {
    if (!realtimeClock) return 0;
    const int64_t now = NowNanos();
    // A stamp from a frame long gone (a request between frames, a long load) would start the
    // sound far into itself: then the request means now.
    constexpr int64_t stale = 100'000'000;
    return frameNanos > 0 && now >= frameNanos && now - frameNanos < stale ? frameNanos : now;
}

void Mixer::NoteReferenceStart(const Voice& v, int64_t delayFrames) {
    ++referenceEpoch;
    seatValid = realtimeClock && frameNanos > 0 && v.pitch > 0.0f && v.frequency > 0;
    if (!seatValid) return;
    seatSeconds = v.pos / (static_cast<double>(v.frequency) * v.pitch) - static_cast<double>(delayFrames) / outputRate;
    seatEngineTime = frameEngineTime;
}

double Mixer::HeardPosition(const Voice& v, int64_t nanos) const {
    double pos = v.pos;
    if (!realtimeClock || !v.playing || v.paused || v.delay > 0 || v.requestNanos > 0 || v.seekNanos > 0) return pos;
    // The position stands where the last render left it at the device's frame count then; the
    // device's line says how far its output has gone on since.
    double since = 0.0;
    if (deviceClock.Known()) {
        since = deviceClock.FramesAt(nanos) - static_cast<double>(renderedFrames);
    } else if (lastRenderNanos > 0) {
        since = static_cast<double>(nanos - lastRenderNanos) * 1e-9 * outputRate;
    }
    // A callback late under load leaves the line ahead of the last render for a while; only a
    // device that stopped taking frames is held back.
    const double reach = 4.0 * static_cast<double>(std::max(lastBlockFrames, 1));
    since = std::clamp(since, -reach, reach);
    pos += since * v.pitch * v.frequency / outputRate;
    if (pos >= static_cast<double>(v.frames)) pos = v.loop ? std::fmod(pos, static_cast<double>(v.frames)) : v.pos;
    return pos;
}

Mixer::ReferenceState Mixer::Reference(int64_t nanos) const {
    std::lock_guard<std::mutex> lock(mutex);
    ReferenceState r;
    r.epoch = referenceEpoch;
    r.seat = seatValid;
    r.seatSeconds = seatSeconds;
    r.seatEngineTime = seatEngineTime;
    const Voice* v = Find(reference);
    if (!v || !realtimeClock || !v->playing || v->paused || v->delay > 0 || v->requestNanos > 0 || v->seekNanos > 0 ||
        !(v->pitch > 0.0f) || v->frequency <= 0)
        return r;
    r.present = true;
    r.seconds = HeardPosition(*v, nanos) / (static_cast<double>(v->frequency) * v->pitch);
    return r;
}

double Mixer::DeviceRate() const {
    std::lock_guard<std::mutex> lock(mutex);
    return deviceClock.Settled() ? deviceClock.FramesPerSecond() / outputRate : 0.0;
}

bool Mixer::LineAheadOfRender(int64_t nanos, double& frames, int64_t& rendered) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (!realtimeClock || !deviceClock.Settled()) return false;
    frames = deviceClock.FramesAt(nanos) - static_cast<double>(renderedFrames);
    rendered = renderedFrames;
    return true;
}

// ---- mixing ----

void Mixer::Rebase(Voice& v) {
    v.basePos = v.pos;
    v.stepsSinceBase = 0;
}

double Mixer::LeadFrames(const Voice& v) const {
    double lead = outputLatency;
    if (v.group >= 0 && groups[v.group]->used && groups[v.group]->shifting) lead += groups[v.group]->latency;
    return lead;
}

void Mixer::Render(float* out, int frames) {
    std::lock_guard<std::mutex> lock(mutex);
    RenderAt(out, frames, realtimeClock ? NowNanos() : 0, -1);
}

void Mixer::Render(float* out, int frames, int64_t nanos) {
    std::lock_guard<std::mutex> lock(mutex);
    RenderAt(out, frames, nanos, nanos);
}

void Mixer::RenderAt(float* out, int frames, int64_t startNanos, int64_t endNanos) {
    if (realtimeClock) renderStartNanos = startNanos;
    for (int at = 0; at < frames; at += maxBlock) {
        int n = std::min(maxBlock, frames - at);
        blockStart = at;
        RenderBlock(out + static_cast<size_t>(at) * outputChannels, n);
    }
    lastBlockFrames = frames;
    renderedFrames += frames;
    if (realtimeClock) {
        lastRenderNanos = endNanos >= 0 ? endNanos : NowNanos();
        deviceClock.Add(renderedFrames, lastRenderNanos);
    }
}

int64_t Mixer::LateFrames(int64_t nanos) const {
    if (!deviceClock.Known()) {
        // Until the device's line is known: as if the render's first frame were heard at its start.
        const int64_t since = std::max<int64_t>(renderStartNanos - nanos, 0);
        return std::min<int64_t>(since * outputRate / 1000000000, outputRate) + blockStart;
    }
    const double here = static_cast<double>(renderedFrames + blockStart);
    const double late = here - deviceClock.FramesAt(nanos);
    return static_cast<int64_t>(std::llround(std::clamp(late, -static_cast<double>(outputRate), static_cast<double>(outputRate))));
}

void Mixer::OutputClock(int64_t& frames, int64_t& nanos) const {
    std::lock_guard<std::mutex> lock(mutex);
    frames = renderedFrames;
    nanos = realtimeClock ? lastRenderNanos : 0;
}

void Mixer::RenderBlock(float* out, int n) {
    std::fill(out, out + n * outputChannels, 0.0f);
    for (auto& g : groups)
        if (g->used) std::fill(g->buffer.begin(), g->buffer.begin() + n * outputChannels, 0.0f);

    for (Voice& v : voices)
        if (v.used && v.playing && !v.paused && (v.data || v.reader)) MixVoice(v, out, n, blockStart);

    for (auto& gp : groups) {
        Group& g = *gp;
        if (!g.used) continue;
        if (g.shifting) g.shifter->Process(g.buffer.data(), n);
        for (int i = 0; i < n * outputChannels; ++i) out[i] += g.buffer[i] * g.volume;
    }
    for (int i = 0; i < n * outputChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Mixer::CatchUp(Voice& v, int64_t frames) {
    if (frames <= 0) return;
    if (v.delay >= frames) {
        v.delay -= frames;
        return;
    }
    // Started before this block: the part that would already have been heard is skipped.
    const int64_t late = frames - v.delay;
    v.delay = 0;
    const double rate = static_cast<double>(v.pitch) * v.frequency / outputRate;
    v.pos += static_cast<double>(late) * rate;
    if (v.pos >= static_cast<double>(v.frames)) v.pos = v.loop && v.frames > 0 ? std::fmod(v.pos, static_cast<double>(v.frames)) : static_cast<double>(v.frames);
    Rebase(v);
    v.baseRate = rate;
}

void Mixer::MixVoice(Voice& v, float* master, int n, int /*blockStart: the member, read by LateFrames*/) {
    const bool whole = v.wholeStart;
    if (whole) {
        // Its first frames are heard, not read past: the position stands one lead behind the
        // read one, so the sound is heard from its start one output latency after the request.
        v.wholeStart = false;
        v.pos -= LeadFrames(v) * static_cast<double>(v.pitch) * v.frequency / outputRate;
        Rebase(v);
    }
    if (v.requestNanos > 0) {
        // The device's line gives the output frame at the request's moment: the voice is due
        // there. The clock reference is cut to stand on it; any other sound waits for it whole.
        const int64_t late = LateFrames(v.requestNanos);
        v.requestNanos = 0;
        if (late < 0) {
            v.delay += -late;
        } else if (whole) {
            v.delay = std::max<int64_t>(v.delay - late, 0);
        } else {
            CatchUp(v, late);
            if (v.pos >= static_cast<double>(v.frames) && !v.loop) {
                v.playing = v.paused = v.seekPending = false;
                v.pos = 0.0;
                return;
            }
        }
    }
    if (v.seekNanos > 0) {
        // A seek while playing: the new position stood at the request's moment.
        const int64_t late = LateFrames(v.seekNanos);
        v.seekNanos = 0;
        v.pos = std::max(0.0, v.pos + static_cast<double>(late) * v.pitch * v.frequency / outputRate);
        if (v.pos >= static_cast<double>(v.frames))
            v.pos = v.loop && v.frames > 0 ? std::fmod(v.pos, static_cast<double>(v.frames)) : std::nextafter(static_cast<double>(v.frames), 0.0);
        Rebase(v);
    }
    int start = 0;
    if (v.delay > 0) {
        int64_t wait = std::min<int64_t>(v.delay, n);
        v.delay -= wait;
        start = static_cast<int>(wait);
        if (start >= n) return;
    }
    float* target = v.group >= 0 && groups[v.group]->used ? groups[v.group]->buffer.data() : master;
    const double rate = static_cast<double>(v.pitch) * v.frequency / outputRate;  // clip frames per output frame
    if (rate != v.baseRate) {
        Rebase(v);
        v.baseRate = rate;
    }
    // The read position runs ahead of the heard one by what the group and the device still hold.
    const double lead = LeadFrames(v) * rate;
    const float gain = v.mute ? 0.0f : v.volume;
    const double frames = static_cast<double>(v.frames);
    const int64_t count = v.frames;
    const int ch = v.channels;
    const bool loop = v.loop;
    AudioStream* reader = v.reader;
    const bool wait = blockingStreams;

    auto frameAt = [&](int64_t i, float* lr) {
        if (i >= count && loop) i %= count;
        if (i < 0 || i >= count) {
            lr[0] = lr[1] = 0.0f;
            return;
        }
        if (reader) {
            reader->Frame(i, wait, lr);
        } else {
            const float* f = v.data + static_cast<size_t>(i) * ch;
            lr[0] = f[0];
            lr[1] = ch > 1 ? f[1] : f[0];
            return;
        }
        if (ch == 1) lr[1] = lr[0];
    };

    if (reader) reader->Lock();
    bool ended = false;
    for (int i = start; i < n; ++i) {
        const double readPos = v.pos + lead;
        const double whole = std::floor(readPos);
        const float frac = static_cast<float>(readPos - whole);
        const auto idx = static_cast<int64_t>(whole);
        float a[2], b[2];
        frameAt(idx, a);
        frameAt(idx + 1, b);
        target[i * 2] += gain * (a[0] + (b[0] - a[0]) * frac);
        target[i * 2 + 1] += gain * (a[1] + (b[1] - a[1]) * frac);
        v.pos = v.basePos + static_cast<double>(++v.stepsSinceBase) * rate;
        if (v.pos >= frames - endTolerance) {
            if (loop) {
                v.pos = std::max(0.0, std::fmod(v.pos, frames));
                Rebase(v);
            } else {
                ended = true;
                break;
            }
        }
    }
    if (reader) {
        int64_t next = static_cast<int64_t>(v.pos + lead);
        if (loop && next >= count) next %= count;
        reader->Want(next);
        reader->Unlock();
    }
    if (ended) {
        v.playing = v.paused = v.seekPending = false;
        v.pos = 0.0;
    }
}

}  // namespace engine
