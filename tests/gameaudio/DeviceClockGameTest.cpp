// The game on a simulated sound device a few percent off the wall clock: the frame time is
// steered so that the beat clock stays on the heard music through the run's start, a pause, a
// revive's rewind, the endless loop starts and the audio offset.
#include "core/GameFixture.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Mixer.h"

using namespace gametest;

namespace {

int64_t simulatedNow = 0;
int64_t SimulatedClock() { return simulatedNow; }

class DeviceClockGame : public GameTest, public ::testing::WithParamInterface<double> {
protected:
    static constexpr int buffer = 512;

    void SetUp() override {
        GameTest::SetUp();
        engine::Audio::Init({.headless = true});
        simulatedNow = 1'000'000'000;
        engine::Mixer::SetSteadyClock(&SimulatedClock);
        engine::Mixer::Get().SetRealtimeClock(true);
        engine::Mixer::Get().SetOutputLatency(buffer);
    }
    void TearDown() override {
        engine::Mixer::Get().SetRealtimeClock(false);
        engine::Mixer::Get().SetOutputLatency(0);
        engine::Mixer::SetSteadyClock(nullptr);
        GameTest::TearDown();
    }
    void Start(std::vector<game::Song> songs, float offsetMs = 0.0f, bool completed = false) {
        Store().SetFloat("audioOffsetMs", offsetMs);
        if (completed) Store().SetInt("songEnded-1", 1);
        StartScene(std::move(songs));
        Play(60);  // a second in the menus: the device's rate is measured
        StartRunIgnoringObstacles();
    }
    // Frames on the device's clock: its callbacks come every `buffer` frames of its own rate
    // (a little jitter), and each frame's time is steered before it runs.
    void Play(int frames) {
        static std::vector<float> out(static_cast<size_t>(buffer) * engine::Mixer::outputChannels);
        const double speed = GetParam();
        for (int i = 0; i < frames; ++i) {
            wall += 1.0 / 60.0;
            while (nextCallback <= wall) {
                const double jitter = 0.0004 * static_cast<double>((callbacks * 7) % 5 - 2);
                ++callbacks;
                simulatedNow = Nanos(nextCallback + jitter);
                engine::Mixer::Get().Render(out.data(), buffer, simulatedNow);
                nextCallback = static_cast<double>((callbacks + 1) * buffer) / (engine::Mixer::outputRate * speed);
            }
            simulatedNow = Nanos(wall);
            engine::FrameLoop::Frame(engine::Audio::SteerFrameSeconds(1.0f / 60.0f, simulatedNow));
        }
    }
    // Runs `frames` frames and returns the worst gap (real seconds) between the heard music and
    // where the beat clock says it stands.
    double WorstGap(int frames, float offsetMs = 0.0f) {
        double worst = 0.0;
        for (int i = 0; i < frames; ++i) {
            Play(1);
            const float pitch = Music().pitch();
            const double meant = A().currTimeWaiting - A().delay + offsetMs / 1000.0f * pitch;
            worst = std::max(worst, std::fabs((Music().time() - meant) / pitch));
        }
        return worst;
    }
    void RunTo(float seconds) {
        for (int i = 0; i < 100000 && A().currTimeWaiting < seconds && M().isPlaying; ++i) Play(1);
    }
    engine::AudioSource& Music() { return *A().musicSource; }
    static int64_t Nanos(double seconds) { return 1'000'000'000 + static_cast<int64_t>(std::llround(seconds * 1e9)); }

    double wall = 0.0;
    double nextCallback = static_cast<double>(buffer) / engine::Mixer::outputRate;
    long callbacks = 0;
};

}  // namespace

TEST_P(DeviceClockGame, TheBeatClockStaysOnTheHeardMusic) {
    Start({TestSong("song", 120, 60.0f, 0)});
    EXPECT_TRUE(Music().clockReference());
    Play(120);
    // Without the steering the gap would grow by the device's rate error: 30 ms a second at 3 %.
    EXPECT_LT(WorstGap(1500), 0.002);
    EXPECT_NEAR(engine::Audio::ClockRate(), GetParam(), 0.002);
}

TEST_P(DeviceClockGame, APauseKeepsTheClockOnTheMusic) {
    Start({TestSong("song", 120, 60.0f, 0)});
    Play(600);
    // As the pause button does it: the game's time stops and the music pauses.
    engine::Time::timeScale = 0.0f;
    M().isPaused = true;
    Music().Pause();
    const double rate = engine::Audio::ClockRate();
    Play(180);
    EXPECT_EQ(engine::Audio::ClockRate(), rate) << "the rate holds while nothing plays";
    Music().UnPause();
    M().isPaused = false;
    engine::Time::timeScale = 1.0f;
    Play(120);
    EXPECT_LT(WorstGap(600), 0.002);
}

// The revive rewinds the music; the clock resumes on it (to the frame at which the revive's
// time runs out, as without a device) and stays there.
TEST_P(DeviceClockGame, AReviveRewindKeepsTheClockOnTheMusic) {
    Start({TestSong("song", 120, 60.0f, 0)});
    Play(600);
    M().LostGame(3.0f, true);
    Play(90);
    A().InitializeRevival();
    Play(100);
    A().Revive();
    for (int i = 0; i < 400 && A().isReviving; ++i) Play(1);
    ASSERT_FALSE(A().isReviving);
    M().isPlaying = true;  // as the player's revival completes
    A().RevivalCompleted();
    Play(120);
    const double gap = (Music().time() - (A().currTimeWaiting - A().delay)) / Music().pitch();
    EXPECT_LT(std::fabs(gap), 1.0 / 60.0 + 0.002) << "within the frame the revive ended on";
    double drift = 0.0;
    for (int i = 0; i < 600; ++i) {
        Play(1);
        const double now = (Music().time() - (A().currTimeWaiting - A().delay)) / Music().pitch();
        drift = std::max(drift, std::fabs(now - gap));
    }
    EXPECT_LT(drift, 0.002);
}

TEST_P(DeviceClockGame, EveryEndlessLoopStartsOnTheClock) {
    Start({TestSong("song", 120, 16.2f, 0)}, 0.0f, true);
    for (int loop = 1; loop <= 2; ++loop) {
        RunTo(19.9f);
        for (int i = 0; i < 20 && A().currTimeWaiting > 1.0f; ++i) Play(1);
        ASSERT_EQ(A().difficultyStep, loop);
        Play(30);
        EXPECT_LT(WorstGap(600), 0.002) << "loop " << loop;
    }
}

// The options' offset stays the player's own: the music keeps its lead on the clock, at the
// run's start and at a loop start.
TEST_P(DeviceClockGame, TheAudioOffsetKeepsItsLead) {
    Start({TestSong("song", 120, 16.2f, 0)}, 200.0f, true);
    Play(60);
    EXPECT_LT(WorstGap(600, 200.0f), 0.002);
    RunTo(19.9f);
    for (int i = 0; i < 20 && A().currTimeWaiting > 1.0f; ++i) Play(1);
    ASSERT_EQ(A().difficultyStep, 1);
    Play(30);
    EXPECT_LT(WorstGap(600, 200.0f), 0.002);
}

INSTANTIATE_TEST_SUITE_P(DeviceRates, DeviceClockGame, ::testing::Values(0.97, 1.0, 1.03));
