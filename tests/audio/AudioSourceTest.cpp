// Play positions, pause, delayed starts, pitch, ends and loops, and mixing levels on the
// virtual device, which advances exactly with the frame time.
#include <gmock/gmock.h>

#include "audio/AudioFixture.h"
#include "engine/audio/AudioMixerGroup.h"
#include "engine/core/Log.h"

using engine::Audio;
using engine::AudioSource;

namespace {

// One run length: the clock is stepped `frames` times by 1 / fps seconds, so the run covers frames
// / fps seconds of playback.
struct FrameRateCase {
    float fps;
    int frames;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one AudioTest already has.
class AudioSourceFrameRate : public AudioTest, public ::testing::WithParamInterface<FrameRateCase> {};

TEST_P(AudioSourceFrameRate, PositionAdvancesExactlyWithFrameTime) {
    const auto [fps, frames] = GetParam();
    AudioSource* s = Source(ToneClip(440.0f, 20.0f));
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    double elapsed = 0.0;
    for (int i = 0; i < frames; ++i) {
        Frames(1, 1.0f / fps);
        // Sums the same float step that Frames is given, but in double, so the rounding of 1 / fps
        // is in both sides and the sum adds almost none of its own.
        elapsed += static_cast<double>(1.0f / fps);
        ASSERT_NEAR(s->time(), elapsed, 1.0 / rate) << "frame " << i;
    }
    EXPECT_NEAR(static_cast<double>(s->timeSamples()), elapsed * rate, 1.0);
}

// The runs last 10 s, 3 s, about 3.5 s and about 2.9 s, all shorter than the 20 s clip, so the
// position never reaches the end. At 7 fps a single step is far longer than at the usual rates.
INSTANTIATE_TEST_SUITE_P(Rates, AudioSourceFrameRate,
                         ::testing::Values(FrameRateCase{60.0f, 600}, FrameRateCase{30.0f, 90},
                                           FrameRateCase{144.0f, 500}, FrameRateCase{7.0f, 20}));

TEST_F(AudioTest, AudioSourcePauseHoldsPositionAndUnPauseGoesOn) {
    AudioSource* s = Source(ToneClip(440.0f, 5.0f));
    s->Play();
    Frames(30);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    Frames(45);
    // 30 frames give 0.5 s, and the 45 paused frames add nothing. The 15 after UnPause then bring
    // it to 0.75 s; counting the pause would give 1.5 s.
    EXPECT_NEAR(s->time(), 0.5f, 1e-4f);
    s->UnPause();
    EXPECT_TRUE(s->isPlaying());
    Frames(15);
    EXPECT_NEAR(s->time(), 0.75f, 1e-4f);
}

TEST_F(AudioTest, AudioSourcePlayRestartsAndKeepsAPositionSetWhileStopped) {
    AudioSource* s = Source(ToneClip(440.0f, 5.0f));
    s->SetTime(2.0f);  // set while stopped: the next Play starts there
    s->Play();
    Frames(60);
    EXPECT_NEAR(s->time(), 3.0f, 1e-4f);
    s->Play();  // playing: restarts from the beginning
    EXPECT_NEAR(s->time(), 0.0f, 1e-6f);
    Frames(6);
    s->SetTime(4.0f);  // set while playing: jumps at once
    EXPECT_NEAR(s->time(), 4.0f, 1e-4f);
    Frames(6);
    EXPECT_NEAR(s->time(), 4.1f, 1e-4f);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FLOAT_EQ(s->time(), 0.0f);
    s->SetTime(99.0f);  // past the end: clamped into the clip
    // The clip has 5 * rate samples, so the last valid index is one less than its length.
    EXPECT_EQ(s->timeSamples(), 5 * rate - 1);
    s->SetTime(-3.0f);
    EXPECT_EQ(s->timeSamples(), 0);
}

TEST_F(AudioTest, AudioSourcePlayDelayedStartsToTheSample) {
    // The delays start the sound inside a later frame (0.1234 s is about 7.4 frames), on a frame
    // boundary (30 frames and 1 frame), and a few samples into the first frame.
    for (float delay : {0.1234f, 0.5f, 1.0f / 60.0f, 0.0001f}) {
        SCOPED_TRACE(delay);
        AudioSource* s = Source(LevelClip(0.5f, 2.0f));
        Audio::BeginCapture();
        s->PlayDelayed(delay);
        // 20 frames are a third of a second, so only the 0.5 s case is still waiting at the check
        // below.
        Frames(20);
        EXPECT_TRUE(s->isPlaying());  // waiting counts as playing
        Frames(20);
        auto out = Left(Audio::EndCapture());
        // A constant level is nonzero from its first sample, so the first nonzero output marks the
        // start; a tone could begin at zero. If nothing sounds, `first` ends at the capture's size
        // and the check fails.
        size_t first = 0;
        while (first < out.size() && out[first] == 0.0f) ++first;
        EXPECT_NEAR(static_cast<double>(first), delay * rate, 1.0);  // well inside a millisecond
        EXPECT_NEAR(s->time(), 40.0f / 60.0f - delay, 1e-4f);
        // The 2 s clip is still sounding here. Left in place, it would fill the start of the next
        // case's capture and hide the silence before its delayed start.
        engine::Destroy(s->gameObject());
        Frames(1);
    }
}

TEST_F(AudioTest, AudioSourcePitchResamplesSpeedAndFrequency) {
    struct Case {
        float pitch;
        int clipRate;
    };
    // Clip rate and pitch both change the resampling step, but only pitch may change what is
    // heard: 1.5 turns 500 Hz into 750 Hz, while the 22050 clip at pitch 1 must stay at 500 Hz.
    for (Case c : {Case{1.5f, rate}, Case{0.5f, rate}, Case{1.234375f, 44100}, Case{1.0f, 22050}}) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " at " << c.clipRate);
        AudioSource* s = Source(ToneClip(500.0f, 10.0f, c.clipRate));
        s->SetPitch(c.pitch);
        Audio::BeginCapture();
        s->Play();
        Frames(60);
        auto out = Left(Audio::EndCapture());
        // The position counts seconds of the clip, not of output: one second of frames at pitch
        // 1.5 reads 1.5.
        EXPECT_NEAR(s->time(), c.pitch, 1e-4f);
        EXPECT_NEAR(Frequency(out, 100, out.size()), 500.0 * c.pitch, 500.0 * c.pitch * 0.002);
        engine::Destroy(s->gameObject());
        Frames(1);
    }
}

TEST_F(AudioTest, AudioSourceStopsAtTheEndOrLoops) {
    AudioSource* once = Source(LevelClip(0.1f, 1.0f));
    AudioSource* looped = Source(LevelClip(0.1f, 1.0f));
    looped->SetLoop(true);
    once->Play();
    looped->Play();
    // The 1 s clips have one frame left after 59. The 60th ends `once` and puts its position back
    // to 0, while `looped` wraps and stands at 0.5 s after 90 frames.
    Frames(59);
    EXPECT_TRUE(once->isPlaying());
    Frames(1);
    EXPECT_FALSE(once->isPlaying());
    EXPECT_FLOAT_EQ(once->time(), 0.0f);
    EXPECT_TRUE(looped->isPlaying());
    Frames(30);
    EXPECT_NEAR(looped->time(), 0.5f, 1e-4f);
}

TEST_F(AudioTest, AudioSourceLongSongEndsAfterItsLengthInFrames) {
    // A 100 s song at 60 fps ends exactly at frame 6000.
    AudioSource* s = Source(LevelClip(0.0f, 100.0f, 8000));
    s->Play();
    // Over thousands of steps a small error in adding up 1/60 s could end the song a frame early
    // or late, so both sides of the last frame are checked.
    Frames(5999);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 5999.0f / 60.0f, 1e-3f);
    Frames(1);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, AudioSourceLevelsSumWithVolumeMuteAndGroupVolume) {
    AudioSource* a = Source(LevelClip(0.25f, 2.0f));
    AudioSource* b = Source(LevelClip(0.5f, 2.0f));
    AudioSource* c = Source(LevelClip(0.8f, 2.0f));
    auto quiet = engine::AudioMixerGroup::Create("quiet");
    a->SetVolume(0.5f);
    c->SetOutputAudioMixerGroup(quiet);
    ASSERT_TRUE(quiet->SetFloat("volume", 0.25f));
    a->Play();
    b->Play();
    c->Play();
    Audio::BeginCapture();
    Frames(1);
    auto out = Left(Audio::EndCapture());
    // 0.125 + 0.5 + 0.2 = 0.825: the source's own volume and its group's volume each scale the
    // level before the sum. Muting `b` below leaves 0.325.
    EXPECT_NEAR(out[400], 0.25f * 0.5f + 0.5f + 0.8f * 0.25f, 1e-6f);
    b->SetMute(true);
    Audio::BeginCapture();
    Frames(1);
    out = Left(Audio::EndCapture());
    EXPECT_NEAR(out[400], 0.25f * 0.5f + 0.8f * 0.25f, 1e-6f);
    EXPECT_NEAR(b->time(), 2.0f / 60.0f, 1e-5f);  // muted, it goes on
    b->SetMute(false);
    b->SetVolume(1.0f);
    quiet->SetFloat("volume", 1.0f);
    a->SetVolume(1.0f);
    Audio::BeginCapture();
    Frames(1);
    out = Left(Audio::EndCapture());
    EXPECT_FLOAT_EQ(out[400], 1.0f);  // 1.55 clipped to full scale
}

TEST_F(AudioTest, AudioSourceWithoutClipOrDisabledPlaysNothing) {
    AudioSource* none = Source(nullptr);
    none->Play();
    EXPECT_FALSE(none->isPlaying());
    EXPECT_FLOAT_EQ(none->time(), 0.0f);
    AudioSource* s = Source(LevelClip(0.5f, 2.0f));
    s->Play();
    s->SetEnabled(false);  // disabling stops it
    EXPECT_FALSE(s->isPlaying());
    // Play on a disabled source is ignored too, not kept for later.
    s->Play();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, AudioSourcePlayOnAwakeStartsWithTheComponent) {
    // Nothing here calls Play. The clip can be set after AddComponent because the source starts
    // only once a frame runs.
    auto* s = engine::GameObject::Create("music")->AddComponent<AudioSource>();
    s->SetClip(LevelClip(0.5f, 2.0f));
    Frames(1);  // Start runs before the frame's mixing of the next frame
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioTest, AudioSourceInstantiatedCopyHasItsOwnVoice) {
    AudioSource* s = Source(LevelClip(0.5f, 5.0f));
    s->SetPitch(2.0f);
    auto* copy = static_cast<AudioSource*>(engine::GameObject::Create("copy")->AddComponentCopy(*s));
    s->Play();
    Frames(30);
    EXPECT_FALSE(copy->isPlaying());
    copy->Play();
    Frames(30);
    // The copy takes over the pitch but not the playback: 60 frames at pitch 2 put the original at
    // 2 s, and the copy's own 30 frames put it at 1 s. Without the copied pitch it would read 0.5
    // s.
    EXPECT_NEAR(s->time(), 2.0f * 60.0f / 60.0f, 1e-4f);
    EXPECT_NEAR(copy->time(), 1.0f, 1e-4f);
}

TEST_F(AudioTest, AudioRunsAgainAfterTheFrameLoopIsReset) {
    engine::FrameLoop::Reset();  // drops every subsystem
    AudioSource* s = Source(LevelClip(0.5f, 2.0f));
    s->Play();
    Frames(6);
    EXPECT_NEAR(s->time(), 0.1f, 1e-4f);
}

TEST_F(AudioTest, AudioRepeatsExactly) {
    auto run = [this] {
        // Both runs must begin from the same state, since the captures are compared sample for
        // sample with no tolerance, pitch shifter included.
        engine::FrameLoop::Reset();
        auto group = engine::AudioMixerGroup::Create("shift");
        AudioSource* s = Source(ToneClip(700.0f, 3.0f));
        s->SetPitch(1.3f);
        s->SetOutputAudioMixerGroup(group);
        group->SetFloat("pitchShift", 1.0f / 1.3f);
        Audio::BeginCapture();
        s->Play();
        Frames(90);
        return Audio::EndCapture();
    };
    EXPECT_EQ(run(), run());
}

}  // namespace

namespace {

// --audio-offset: the sound leaves the mixer that much earlier (or later), so that it is heard
// when the reported position says.
TEST_F(AudioTest, AudioOutputOffsetMovesTheSoundAgainstThePosition) {
    for (float offsetMs : {50.0f, -30.0f, 0.0f}) {
        SCOPED_TRACE(offsetMs);
        engine::FrameLoop::Reset();
        // The offset is given at Init, so each pass resets the loop and initialises audio anew.
        Audio::Init({.headless = true, .outputOffsetMs = offsetMs});
        EXPECT_NEAR(Audio::OutputLatencySeconds(), offsetMs / 1000.0f, 1e-6f);
        std::vector<float> click(rate * 2, 0.0f);
        click[rate / 2] = 1.0f;
        AudioSource* s = Source(engine::AudioClip::FromSamples("click", rate, 1, click));
        Audio::BeginCapture();
        s->Play();
        Frames(60);
        auto out = Left(Audio::EndCapture());
        auto peak = std::max_element(out.begin(), out.end()) - out.begin();
        // A positive offset moves the click forward: at 50 ms it leaves at 0.45 s instead of 0.5
        // s, and at -30 ms at 0.53 s. The reported position below stays at 1 s in every case.
        EXPECT_EQ(peak, rate / 2 - static_cast<long>(std::lround(offsetMs * rate / 1000.0f)));
        EXPECT_NEAR(s->time(), 1.0f, 1e-4f);
    }
}

}  // namespace
