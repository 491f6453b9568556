/*
 * Drives the scene's audio handler through a death, a revive and the fireworks, and reads the
 * sources' volume and position to see the result. The revive path depends on the order of calls:
 * LostGame starts the fade, InitializeRevival freezes it, Revive rewinds the music and raises its
 * volume again, and RevivalCompleted closes the sequence. Waits are counted in frames of a
 * sixtieth of a second, so 90 frames are 1.5 s.
 */
#include "core/GameFixture.h"
#include "engine/audio/AudioSource.h"

using namespace gametest;

namespace {

class RevivalAudio : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        StartScene({TestSong("song", 120, 60.0f, 0)});
        StartRunIgnoringObstacles();
    }
    engine::AudioSource& Music() { return *A().musicSource; }
};

}  // namespace

TEST_F(RevivalAudio, EffectSourcesAndTheSoundSlider) {
    std::vector<engine::AudioSource*> sources;
    A().gameObject()->GetComponents(sources);
    ASSERT_EQ(sources.size(), 6u);
    const char* names[] = {"click", "coin", "gem", "die", "firework", "treasure"};
    for (size_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(sources[i]->clip());
        EXPECT_EQ(sources[i]->clip()->name(), names[i]);
    }
    A().SetSoundVolumes(0.0f);
    for (auto* h : {&A().clickSource, &A().coinSource, &A().gemSource, &A().dieSource}) EXPECT_FLOAT_EQ((*h)->volume(), 0.0f);
    EXPECT_FLOAT_EQ(A().fireworkSource->volume(), 1.0f);
    EXPECT_FLOAT_EQ(A().treasureSource->volume(), 1.0f);
    // GetComponents appends without clearing the vector, so six unchanged sources bring it to 12;
    // a source added by SetSoundVolumes would show up as a higher count.
    A().gameObject()->GetComponents(sources);
    EXPECT_EQ(sources.size(), 12u) << "the sources are made once (6 listed twice)";
}

TEST_F(RevivalAudio, DeathFadesTheMusicOutAndPausesIt) {
    Frames(120);
    const float volume = Music().volume();
    ASSERT_GT(volume, 0.0f);
    M().LostGame(3.0f, true);
    EXPECT_TRUE(A().dieSource->isPlaying());
    Frames(90);
    EXPECT_NEAR(Music().volume(), volume * 0.5f, 1e-4f);
    EXPECT_TRUE(Music().isPlaying());
    Frames(91);  // frame times add up to a hair under 3 s after 90 more
    EXPECT_FALSE(A().fadeMusic);
    EXPECT_FLOAT_EQ(Music().volume(), 0.0f);
    EXPECT_FALSE(Music().isPlaying());
    EXPECT_NEAR(A().currFadingTime, 3.0f, 0.02f);
}

TEST_F(RevivalAudio, ReviveRewindsTheMusicBackIntoStep) {
    Frames(600);  // 10 s into the song
    const float volume = Music().volume();
    M().LostGame(3.0f, true);
    Frames(90);  // the ad button is tapped halfway through the fade
    A().InitializeRevival();
    const float heard = Music().time();
    const float faded = A().currFadingTime;
    Frames(100);  // the ad plays; nothing moves
    EXPECT_NEAR(Music().time(), heard, 1e-4f);
    const float stopped = Music().volume();
    A().Revive();
    // The rewind covers the time already faded plus the 3 s the revive takes. Here about 11.5 s
    // was reached, so 11.5 - (1.5 + 3) = 7 s, and three seconds of playing lead back to the hit at
    // 10 s.
    EXPECT_NEAR(Music().time(), heard - (faded + 3.0f), 1e-3f);
    EXPECT_TRUE(Music().isPlaying());
    EXPECT_FLOAT_EQ(A().startedVolume, stopped);
    Frames(90);
    EXPECT_NEAR(Music().volume(), stopped + (volume - stopped) * 0.5f, 1e-3f);
    Frames(91);
    EXPECT_FALSE(A().isReviving);
    // Back at the moment of the hit just as the clock resumes.
    EXPECT_NEAR(Music().time(), 10.0f, 0.03f);
    A().RevivalCompleted();
    EXPECT_FLOAT_EQ(Music().volume(), volume);
}

TEST_F(RevivalAudio, RewindLongerThanThePlayedMusicWaitsForTheMissingSeconds) {
    Frames(60);  // a hit one second in
    M().LostGame(1.0f, true);
    Frames(60);
    A().InitializeRevival();
    A().Revive();  // 2 s played, 4 s to take back
    EXPECT_TRUE(Music().isPlaying()) << "waiting out its delay";
    // Going back 4 s from 2 s would land at -2 s, so the music is held at 0 for two seconds
    // instead. 115 frames are still short of that; at 180 frames one second has played, which is
    // where the hit was.
    EXPECT_NEAR(Music().time(), 0.0f, 1e-4f);
    Frames(115);
    EXPECT_NEAR(Music().time(), 0.0f, 1e-4f);
    Frames(65);  // 3 s: the move ends one second after the music started
    EXPECT_NEAR(Music().time(), 1.0f, 0.02f);
}

TEST_F(RevivalAudio, FireworksBurstThreeTimesAFifthOfASecondApart) {
    auto* host = A().fireworkSource.Get();
    host->StartRoutine(game::AudioHandler::PlayFireworks());
    std::vector<float> restarts;
    float last = 0.0f;
    bool wasPlaying = false;
    for (int frame = 0; frame < 60; ++frame) {
        const float now = A().fireworkSource->time();
        const bool playing = A().fireworkSource->isPlaying();
        // A burst is counted when the source starts playing or its position jumps back, since a
        // replay that cuts off the previous one shows no stopped state between frames.
        if (playing && (!wasPlaying || now < last)) restarts.push_back(static_cast<float>(frame) * dt);
        last = now;
        wasPlaying = playing;
        Frames(1);
    }
    ASSERT_EQ(restarts.size(), 3u);
    EXPECT_NEAR(restarts[1] - restarts[0], 0.2f, 1.5f * dt);
    EXPECT_NEAR(restarts[2] - restarts[0], 0.4f, 1.5f * dt);
}
