/*
 * Checks how the game's speed multiplier ramps towards its destination, and how it feeds the
 * scaled frame time and the music's pitch. SpeedTime sets a destination and a duration, then the
 * frames move the multiplier, but only while a run is going and time is not frozen. For that
 * reason the ramp tests set isPlaying before they expect movement.
 */
#include "core/GameFixture.h"

using namespace gametest;

namespace {
using GameTime = GameTest;
}

TEST_F(GameTime, AtOneTheScaledFrameTimeIsTheFrameTime) {
    StartScene();
    Frames(1);
    EXPECT_FLOAT_EQ(game::TimeHandler::speededDeltaTime, dt);
    engine::Time::timeScale = 0.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(game::TimeHandler::speededDeltaTime, 0.0f);
}

TEST_F(GameTime, RampReachesItsDestinationAfterNineTenthsOfTheTime) {
    StartScene();
    M().isPlaying = true;
    const float f = game::AudioHandler::DifficultyCurve(1);
    ASSERT_FLOAT_EQ(f, 1.234375f);
    const float over = 4.0f;
    T().SpeedTime(f, over);
    int frames = 0;
    // The limit of 1000 frames ends the loop if the ramp never arrives.
    while (T().TimeMultiplier() < f && frames < 1000) {
        Frames(1);
        ++frames;
    }
    const float reached = static_cast<float>(frames) * dt;
    // About 0.898 · 4 = 3.59 seconds, give or take 0.04.
    EXPECT_NEAR(reached / over, 0.898f, 0.01f);
    EXPECT_GT(T().TimeMultiplier(), f) << "the overshooting step stands for its frame";
    EXPECT_FLOAT_EQ(game::TimeHandler::speededDeltaTime, dt * T().TimeMultiplier());
    // The frame that crosses the destination keeps its overshoot, and the next one clamps to
    // exactly f.
    Frames(1);
    EXPECT_FLOAT_EQ(T().TimeMultiplier(), f);
}

TEST_F(GameTime, RampHoldsWhileNoRunIsGoingOrTimeIsFrozen) {
    StartScene();
    T().SpeedTime(1.5f, 2.0f);
    Frames(30);
    EXPECT_FLOAT_EQ(T().TimeMultiplier(), 1.0f);
    M().isPlaying = true;
    engine::Time::timeScale = 0.0f;
    Frames(30);
    EXPECT_FLOAT_EQ(T().TimeMultiplier(), 1.0f);
    engine::Time::timeScale = 1.0f;
    Frames(1);
    EXPECT_GT(T().TimeMultiplier(), 1.0f);
}

TEST_F(GameTime, LowerDestinationClampsInOneFrame) {
    StartScene();
    M().isPlaying = true;
    T().SetTimeMultiplier(1.6f);
    EXPECT_FLOAT_EQ(T().TimeMultiplier(), 1.0f) << "set above the destination, the update clamps it at once";
    // The destination has to be raised first, or setting 1.6 would be clamped to 1 again.
    T().speedDestination = 1.6f;
    T().SetTimeMultiplier(1.6f);
    EXPECT_FLOAT_EQ(T().TimeMultiplier(), 1.6f);
    EXPECT_FLOAT_EQ(A().musicSource->pitch(), 1.6f) << "the music follows the multiplier";
    // Slowing down is not ramped: from 1.6 to 1.2 takes one frame, although 3 seconds are asked
    // for.
    T().SpeedTime(1.2f, 3.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(T().TimeMultiplier(), 1.2f);
    T().Clear();
    EXPECT_FLOAT_EQ(T().TimeMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(T().speedDestination, 1.0f);
}
