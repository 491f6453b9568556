// The audio offset: the music runs that many milliseconds ahead of the beat clock at the run's
// start, after a revive's rewind and at every endless loop start; the clock itself stays put.
#include "core/GameFixture.h"
#include "engine/audio/AudioSource.h"
#include "game/menus/OptionsMenu.h"

using namespace gametest;

namespace {

class AudioOffset : public GameTest {
protected:
    // A fresh launch with this offset saved by the options screen.
    void StartWithOffset(float ms, std::vector<game::Song> songs, bool completed = false) {
        engine::FrameLoop::Reset();
        game::ServiceSetup::InstallForTests();
        Store().SetFloat("audioOffsetMs", ms);
        if (completed) Store().SetInt("songEnded-1", 1);  // one song, save id 0: k = 0 − 1
        StartScene(std::move(songs));
        StartRunIgnoringObstacles();
    }
    engine::AudioSource& Music() { return *A().musicSource; }
};

}  // namespace

TEST_F(AudioOffset, MusicStartsAheadOfTheClockByTheOffset) {
    struct Case {
        float offsetMs, beatOffset;
    };
    for (Case c : {Case{0.0f, 0.0f}, Case{200.0f, 0.0f}, Case{-120.0f, 0.0f}, Case{300.0f, 2.0f}, Case{150.0f, -2.0f}}) {
        SCOPED_TRACE(testing::Message() << c.offsetMs << " ms, beat offset " << c.beatOffset);
        StartWithOffset(c.offsetMs, {TestSong("song", 120, 30.0f, 0, c.beatOffset)});
        EXPECT_FLOAT_EQ(A().audioOffsetMs, c.offsetMs);
        Frames(6);
        // A late start (negative offset, positive delay) waits at the clip's beginning.
        const float expected = A().currTimeWaiting - A().delay + c.offsetMs / 1000.0f;
        EXPECT_NEAR(Music().time(), std::max(0.0f, expected), 2e-3f);
        Frames(84);
        EXPECT_NEAR(Music().time(), A().currTimeWaiting - A().delay + c.offsetMs / 1000.0f, 2e-3f);
        EXPECT_NEAR(A().currTimeWaiting, 90 * dt, 1e-4f) << "the clock does not move";
    }
}

TEST_F(AudioOffset, EveryEndlessLoopStartsAheadByTheOffset) {
    for (float offsetMs : {200.0f, -80.0f}) {
        SCOPED_TRACE(offsetMs);
        StartWithOffset(offsetMs, {TestSong("song", 120, 16.2f, 0)}, true);
        for (int loop = 1; loop <= 2; ++loop) {
            RunClockTo(19.9f);
            for (int i = 0; i < 20 && A().currTimeWaiting > 1.0f; ++i) Frames(1);
            ASSERT_EQ(A().difficultyStep, loop);
            Frames(30);
            // The lead is the offset in real time: at the loop's pitch it covers more clip.
            const float pitch = Music().pitch();
            EXPECT_GT(pitch, 1.0f);
            EXPECT_NEAR(Music().time() - A().currTimeWaiting, offsetMs / 1000.0f * pitch, 2e-3f) << "loop " << loop;
        }
    }
}

TEST_F(AudioOffset, ReviveRewindKeepsTheLead) {
    StartWithOffset(200.0f, {TestSong("song", 120, 60.0f, 0)});
    Frames(600);
    M().LostGame(3.0f, true);
    Frames(90);
    A().InitializeRevival();
    Frames(100);
    A().Revive();
    Frames(181);
    EXPECT_NEAR(Music().time(), 10.0f + 0.2f, 0.03f) << "the hit's moment, 0.2 s early";
}

TEST_F(AudioOffset, SoundEffectsAreNotShifted) {
    StartWithOffset(250.0f, {TestSong("song", 120, 30.0f, 0)});
    A().PlayCoin();
    EXPECT_NEAR(A().coinSource->time(), 0.0f, 1e-6f);
    Frames(6);
    EXPECT_NEAR(A().coinSource->time(), 6 * dt, 2e-3f);
}
