/*
 * Renders a score offline into interleaved stereo float samples with FluidSynth. Render opens a
 * synth of its own, flattens the tracks into one list of note events sorted by frame, then
 * alternates between sending the events now due and synthesising up to the next one, and finally
 * scales the result to the score's peak. An empty result means a rejected score, a font that
 * failed to load or a cancelled run. HoldSoundFont keeps a second synth with the same font open
 * for as long as its handle lives.
 */
#include "engine/audio/MusicRenderer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct Event {
    long long frame;
    int order;  // note-offs before note-ons on the same frame
    int channel;
    int key;
    int velocity;
};

// FluidSynth logs to stderr by default; its warnings about the sound font are not ours to show.
void QuietFluid() {
    // The static's initialiser runs once even when several threads arrive together.
    static bool done = [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
            fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    (void)done;
}

// Counted from the start of the score, so rounding never adds up: beat 3 at 120 bpm is 1.5 s in.
// bpm must not be zero.
long long FrameOf(double beat, double bpm) {
    return std::llround(beat * 60.0 / bpm * MusicRenderer::frequency);
}

struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    // The synth uses its settings, so it goes first; the checks cover a half-finished Open.
    ~Synth() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

// The same settings for every synth, so a held font's samples are the ones a rendering uses.
bool Open(Synth& s, const std::string& soundFont) {
    s.settings = new_fluid_settings();
    fluid_settings_setnum(s.settings, "synth.sample-rate", MusicRenderer::frequency);
    fluid_settings_setint(s.settings, "synth.cpu-cores", 1);
    fluid_settings_setint(s.settings, "synth.polyphony", 256);
    fluid_settings_setnum(s.settings, "synth.gain", 0.4);
    fluid_settings_setint(s.settings, "synth.reverb.active", 1);
    fluid_settings_setint(s.settings, "synth.chorus.active", 1);
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth || fluid_synth_sfload(s.synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        Log::Error("music: the sound font \"{}\" cannot be loaded", soundFont);
        return false;
    }
    return true;
}

}  // namespace

class MusicRenderer::FontHold {
public:
    Synth synth;
};

std::shared_ptr<MusicRenderer::FontHold> MusicRenderer::HoldSoundFont(const std::string& soundFont) {
    QuietFluid();
    auto hold = std::make_shared<FontHold>();
    if (!Open(hold->synth, soundFont)) return nullptr;
    return hold;
}

std::string MusicRenderer::DefaultSoundFont() {
    // With neither file present the first path is still returned, so that Open's error names it.
    for (const char* p : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2"})
        if (std::filesystem::exists(p)) return p;
    return "/usr/share/sounds/sf2/FluidR3_GM.sf2";
}

long long MusicRenderer::LengthFrames(const Score& score) {
    // The tail is in seconds, so tempo leaves it alone: 8 beats at 120 bpm plus a 2 s tail make 6
    // s.
    return FrameOf(score.lengthBeats, score.bpm) + std::llround(score.tailSeconds * frequency);
}

std::vector<float> MusicRenderer::Render(const Score& score, const std::string& soundFont,
                                         std::atomic<long long>* framesDone, const std::atomic<bool>* cancel) {
    QuietFluid();
    if (score.tracks.size() > static_cast<size_t>(maxTracks) || score.bpm <= 0.0) {
        Log::Error("music: a score with {} tracks at {} bpm cannot be rendered", score.tracks.size(), score.bpm);
        return {};
    }
    Synth s;
    if (!Open(s, soundFont)) return {};
    fluid_synth_set_reverb_group_roomsize(s.synth, -1, 0.5);
    fluid_synth_set_reverb_group_level(s.synth, -1, 0.6);

    std::vector<Event> events;
    int melodic = 0;
    for (const ScoreTrack& t : score.tracks) {
        int channel = 9;
        if (!t.drums) {
            // Channel 9 is kept for drums: the ninth melodic track gets channel 8, the tenth
            // channel 10. Drum tracks share channel 9, so the last one's controllers hold for all.
            channel = melodic < 9 ? melodic : melodic + 1;
            ++melodic;
            fluid_synth_program_change(s.synth, channel, std::clamp(t.program, 0, 127));
        }
        fluid_synth_cc(s.synth, channel, 7, std::clamp(t.volume, 0, 127));
        fluid_synth_cc(s.synth, channel, 10, std::clamp(t.pan, 0, 127));
        fluid_synth_cc(s.synth, channel, 91, std::clamp(t.reverb, 0, 127));
        fluid_synth_cc(s.synth, channel, 93, std::clamp(t.chorus, 0, 127));
        for (const ScoreNote& n : t.notes) {
            if (n.key < 0 || n.key > 127 || n.velocity < 1 || n.lengthBeats <= 0.0 || n.startBeat < 0.0) continue;
            long long on = FrameOf(n.startBeat, score.bpm);
            // At least one frame long: an off on the same frame would sort before its on and leave
            // the note sounding.
            long long off = std::max(on + 1, FrameOf(n.startBeat + n.lengthBeats, score.bpm));
            events.push_back({on, 1, channel, n.key, std::min(n.velocity, 127)});
            events.push_back({off, 0, channel, n.key, 0});
        }
    }
    // When a key ends and restarts on one frame, the old note is released before the new one
    // starts.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
    });

    const long long total = LengthFrames(score);
    // Written interleaved in place: one buffer of the clip, not three.
    std::vector<float> out(static_cast<size_t>(total) * 2);
    long long pos = 0;
    size_t next = 0;
    while (pos < total) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return {};
        while (next < events.size() && events[next].frame <= pos) {
            const Event& e = events[next++];
            if (e.order == 1) fluid_synth_noteon(s.synth, e.channel, e.key, e.velocity);
            else fluid_synth_noteoff(s.synth, e.channel, e.key);
        }
        // Every event up to pos has been sent, so n is at least 1. An event 10000 frames ahead is
        // reached in writes of 4096, 4096 and 1808, with cancel checked before each.
        long long until = next < events.size() ? std::min(events[next].frame, total) : total;
        // FluidSynth renders in blocks of 64 frames; short writes keep events on their frame.
        int n = static_cast<int>(std::min<long long>(until - pos, 4096));
        float* at = out.data() + 2 * pos;
        fluid_synth_write_float(s.synth, n, at, 0, 2, at + 1, 0, 2);
        pos += n;
        if (framesDone) framesDone->fetch_add(n, std::memory_order_relaxed);
    }

    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    // Near silence is left alone, as the gain would blow up. A peak of 0.5 with 0.9 wanted gives
    // 1.8.
    if (score.peak > 0.0f && peak > 1e-6f) {
        float g = score.peak / peak;
        for (float& v : out) v *= g;
    }
    return out;
}

}  // namespace engine
