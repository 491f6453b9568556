/*
 * Runs songs of known tempo and length against the audio handler's beat clock and checks the
 * timings derived from them, the win, the sped-up loops and the music's place in the clip. A test
 * starts a scene with a test song, starts the run, steps frames until the clock reaches a chosen
 * moment and reads the handler's state. Whether the song was already completed decides between a
 * win and endless looping, so that has to be in the store before the scene starts.
 */
#include "core/GameFixture.h"
#include "engine/audio/AudioMixerGroup.h"

using namespace gametest;

namespace {

class BeatClock : public GameTest {
protected:
    static void StartRun() { StartRunIgnoringObstacles(); }
    // Counts over all events logged so far, so a repeated song_end shows up as 2.
    int SongEnds() {
        auto n = EventNames();
        return static_cast<int>(std::count(n.begin(), n.end(), "song_end"));
    }
};

}  // namespace

TEST_F(BeatClock, SongTimingWorkedExamples) {
    // In these cases beat is bpm / 60, in beats per second, and delay is beatOffset / beat.
    // songDuration is seconds + delay, and beatsPerSong is its beats rounded down to an even
    // number: 179.5 s at 2 beats per second is 359, so 358. timeToCount is the song's and the
    // wait's beats in seconds: 358 / 2 + 8 / 2 = 183. pauseTime is the wait's length, less 0.3 s
    // if the song was not completed before.
    struct Case {
        int bpm;
        float seconds, beatOffset;
        bool completed;
        float beat, delay, songDuration;
        int beatsPerSong, beatsPerWait;
        float pauseTime, timeToCount;
    };
    for (Case c : {Case{120, 180.0f, 0.0f, true, 2.0f, 0.0f, 180.0f, 360, 8, 4.0f, 184.0f},
                   Case{120, 180.0f, 0.0f, false, 2.0f, 0.0f, 180.0f, 360, 8, 3.7f, 184.0f},
                   Case{100, 180.0f, 0.0f, true, 100.0f / 60.0f, 0.0f, 180.0f, 300, 6, 3.6f, 183.6f},
                   Case{120, 180.5f, 0.0f, true, 2.0f, 0.0f, 180.5f, 360, 8, 4.0f, 184.0f},  // 361 beats → 360
                   Case{120, 180.0f, 2.0f, true, 2.0f, 1.0f, 181.0f, 362, 8, 4.0f, 185.0f},
                   Case{120, 180.0f, -1.0f, false, 2.0f, -0.5f, 179.5f, 358, 8, 3.7f, 183.0f},
                   Case{100, 19.2f, 0.0f, true, 100.0f / 60.0f, 0.0f, 19.2f, 32, 6, 3.6f, 22.8f}}) {
        engine::FrameLoop::Reset();
        game::ServiceSetup::InstallForTests();
        // Written after the services are installed anew and before the scene, whose timings are
        // checked straight after its start.
        if (c.completed) Store().SetInt("songEnded-1", 1);  // one song, save id 0: k = 0 − 1
        StartScene({TestSong("song", c.bpm, c.seconds, 0, c.beatOffset)});
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm, " << c.seconds << " s, offset " << c.beatOffset);
        EXPECT_FLOAT_EQ(A().beat, c.beat);
        EXPECT_NEAR(A().delay, c.delay, 1e-5f);
        EXPECT_NEAR(A().songDuration, c.songDuration, 1e-4f);
        EXPECT_EQ(A().beatsPerSong, c.beatsPerSong);
        EXPECT_EQ(A().beatsPerWait, c.beatsPerWait);
        EXPECT_NEAR(A().pauseTime, c.pauseTime, 1e-4f);
        EXPECT_NEAR(A().timeToCount, c.timeToCount, 1e-3f);
    }
}

TEST_F(BeatClock, SpeedTextsFollowTheDifficultyCurve) {
    const char* texts[] = {"1.23x Speed", "1.4x Speed", "1.51x Speed", "1.6x Speed",
                           "1.66x Speed", "1.71x Speed", "1.75x Speed", "1.78x Speed"};
    // The factors fit 2 − (7 / (step + 7))²: step 1 gives 2 − 49/64 = 1.234375. The texts round to
    // two decimals and drop a trailing zero, so 1.395 reads 1.4.
    const float factors[] = {1.234375f, 1.3950617f, 1.51f, 1.5950413f, 1.6597222f, 1.7100592f, 1.75f, 1.7822223f};
    for (int step = 1; step <= 8; ++step) {
        const float f = game::AudioHandler::DifficultyCurve(step);
        EXPECT_NEAR(f, factors[step - 1], 1e-6f) << step;
        EXPECT_EQ(game::AudioHandler::SpeedText(f) + "x Speed", texts[step - 1]) << step;
    }
    // The gap to 2 is still about 5e-7 here, wide enough for a float to show.
    EXPECT_LT(game::AudioHandler::DifficultyCurve(10000), 2.0f);
}

TEST_F(BeatClock, FirstCompletionIsWonThreeTenthsAfterTheLastBeat) {
    StartScene({TestSong("song", 120, 16.0f, 1)});
    StartRun();
    EXPECT_TRUE(A().musicSource->isPlaying());
    EXPECT_TRUE(A().progressBarShown);
    // The target lies far beyond the song, so it is the win that ends the run: 32 beats and a wait
    // of 8 give 20 s, less the pause of 3.7 s is 16.3.
    RunClockTo(100.0f);
    EXPECT_EQ(game::GameScene::Screen(), "won");
    EXPECT_NEAR(A().currTimeWaiting, 16.3f, dt);
    EXPECT_GE(A().currTimeWaiting, 16.3f - 1e-4f);
    EXPECT_EQ(SongEnds(), 1);
    EXPECT_FALSE(A().endlessMode);
    EXPECT_EQ(A().difficultyStep, 0);
    // Save id 1 maps to index 0, which is also the number in the store's key.
    EXPECT_EQ(M().songsEnded.values[0], 1);
    EXPECT_EQ(Store().GetInt("songEnded0"), 1) << "the win is saved at once";
    EXPECT_FLOAT_EQ(A().progressFill, 1.0f);
}

TEST_F(BeatClock, CompletedSongSpeedsUpAndLoopsInStep) {
    Store().SetInt("songEnded-1", 1);
    // A clip a little longer than its whole beats, as real songs are: the window opens before
    // the clock passes the clip's end.
    StartScene({TestSong("song", 120, 16.2f, 0)});
    StartRun();
    ASSERT_NEAR(A().pauseTime, 4.0f, 1e-5f);
    // 16.2 s hold 32.4 beats, cut to 32, which end at 16 s; the wait of 4 s then runs to 20.
    RunClockTo(16.0f);  // the end window opens at the last whole beat
    EXPECT_NEAR(A().currTimeWaiting, 16.0f, dt);
    // The step and its text change as the window opens, well before the loop itself starts.
    EXPECT_EQ(A().difficultyStep, 1);
    EXPECT_EQ(A().speedText, "1.23x Speed");
    EXPECT_TRUE(A().endlessModeLabelShown);
    EXPECT_FLOAT_EQ(A().acceleratorY, -70.0f);
    EXPECT_FLOAT_EQ(A().acceleratorScale, 1.0f);
    EXPECT_EQ(SongEnds(), 1);
    EXPECT_FALSE(A().musicSource->outputAudioMixerGroup());

    RunClockTo(19.9f);
    EXPECT_GT(T().TimeMultiplier(), 1.2f) << "the ramp runs during the window";
    EXPECT_FLOAT_EQ(A().musicSource->pitch(), 1.0f) << "the pitch changes only at the loop start";
    // The wrap is due at 20 s; the limit of ten frames makes a clock that fails to wrap fail the
    // check below instead of hanging the test.
    const int before = engine::Time::frameCount;
    while (engine::Time::frameCount - before < 10 && A().currTimeWaiting > 1.0f) Frames(1);
    // The new loop: the music restarts where the clock stands, at the new pitch, through the mixer.
    EXPECT_LT(A().currTimeWaiting, 1.0f);
    EXPECT_TRUE(A().endlessMode);
    EXPECT_FLOAT_EQ(A().musicSource->pitch(), T().TimeMultiplier());
    ASSERT_TRUE(A().musicSource->outputAudioMixerGroup());
    float shift = 0.0f;
    ASSERT_TRUE(A().mixer->GetFloat("pitchShift", shift));
    // The shift is the inverse of the pitch, about 0.81 against 1.234, so their product stays 1.
    EXPECT_NEAR(shift, 1.0f / T().TimeMultiplier(), 1e-5f);
    Frames(30);
    EXPECT_NEAR(A().musicSource->time(), A().currTimeWaiting, 2e-3f) << "every loop is in step with the clock";

    // The clock has wrapped, so this is second 16 of the second loop.
    RunClockTo(16.0f);
    EXPECT_EQ(A().difficultyStep, 2);
    EXPECT_EQ(A().speedText, "1.4x Speed");
    EXPECT_FALSE(A().endlessModeLabelShown);
    EXPECT_FLOAT_EQ(A().acceleratorY, 0.0f);
    EXPECT_FLOAT_EQ(A().acceleratorScale, 1.3f);
    EXPECT_EQ(SongEnds(), 1) << "song_end goes once per run";
}

TEST_F(BeatClock, PositiveOffsetStartsTheClipLaterAndNegativeSkipsItsStart) {
    // At 2 beats per second these offsets give delays of 1 s and −1 s.
    for (float offset : {2.0f, -2.0f}) {
        engine::FrameLoop::Reset();
        game::ServiceSetup::InstallForTests();
        StartScene({TestSong("song", 120, 30.0f, 0, offset)});
        StartRun();
        Frames(30);  // half a second of clock
        const float clock = A().currTimeWaiting;
        // The clip's position is the clock's minus the delay, but never before its start.
        EXPECT_NEAR(A().musicSource->time(), std::max(0.0f, clock - A().delay), 2e-3f) << offset;
        // The clock reaches 1.5 s, past the positive delay, so no clamp is needed: the clip stands
        // at 0.5 s or 2.5 s.
        Frames(60);
        EXPECT_NEAR(A().musicSource->time(), A().currTimeWaiting - A().delay, 2e-3f) << offset;
    }
}

TEST_F(BeatClock, MusicVolumeRisesWithThePitch) {
    StartScene();
    EXPECT_FALSE(A().musicSource->outputAudioMixerGroup()) << "at pitch 1 the music bypasses the mixer";
    A().SetMusicVolume(0.6f);
    // At pitch 1 the source gets 0.58 of the set volume: 0.6 × 0.58 = 0.348. At pitch 1.5 the
    // share is 0.79.
    EXPECT_NEAR(A().musicSource->volume(), 0.348f, 1e-5f);
    // The pitch is set first, so that the volume call after it works with 1.5.
    A().musicSource->SetPitch(1.5f);
    A().SetMusicVolume(1.0f);
    EXPECT_NEAR(A().musicSource->volume(), 0.79f, 1e-5f);
}
