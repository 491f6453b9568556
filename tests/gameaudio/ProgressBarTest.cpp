// What the running screen shows of the beat clock: the song's progress bar, the endless-mode
// label and the speed text, read from the scene's own UI objects.
#include "core/GameFixture.h"
#include "engine/ui/RectTransform.h"

using namespace gametest;

namespace {

class ProgressBar : public GameTest {
protected:
    static void StartRun() { StartRunIgnoringObstacles(); }
    static engine::GameObject& Bar() { return *A().ProgressBarParent(); }
    static float Fill() { return A().progressFiller->fillAmount; }
    static engine::GameObject& Label() { return *A().endlessModeText.Get(); }
    static bool LabelTextOn() { return Label().GetComponent<engine::Text>()->enabled(); }
    static engine::Text& Speed() { return *A().acceleratorText.Get(); }
    static float SpeedY() { return static_cast<engine::RectTransform*>(Speed().transform())->anchoredPosition().y; }
};

}  // namespace

TEST_F(ProgressBar, FillsWithTheClockThenStaysFullThroughEndlessMode) {
    Store().SetInt("songEnded-1", 1);  // the song was completed before
    StartScene({TestSong("song", 120, 16.2f, 0)});
    ASSERT_NE(A().ProgressBarParent(), nullptr);
    EXPECT_FALSE(Bar().activeSelf()) << "no bar before a run";
    StartRun();
    EXPECT_TRUE(Bar().activeInHierarchy());
    EXPECT_FALSE(Label().activeSelf());
    RunClockTo(8.1f);
    EXPECT_NEAR(Fill(), A().currTimeWaiting / 16.2f, 1e-5f);
    EXPECT_NEAR(Fill(), 0.5f, 0.01f);

    // The first speed-up of the song comes before its end: the label, the text 70 below it.
    RunClockTo(16.0f);
    ASSERT_EQ(A().difficultyStep, 1);
    EXPECT_LT(Fill(), 1.0f);
    EXPECT_TRUE(Label().activeInHierarchy());
    EXPECT_TRUE(LabelTextOn());
    EXPECT_EQ(Speed().text, "1.23x Speed");
    EXPECT_FLOAT_EQ(Speed().transform()->localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(SpeedY(), -70.0f);

    // Past the clip's end endless mode begins; the next loop's clock leaves the bar full.
    RunClockTo(16.25f);
    ASSERT_TRUE(A().endlessMode);
    EXPECT_FLOAT_EQ(Fill(), 1.0f);
    while (A().currTimeWaiting > 1.0f && M().isPlaying) Frames(1);
    RunClockTo(5.0f);
    EXPECT_FLOAT_EQ(Fill(), 1.0f);
    EXPECT_FLOAT_EQ(A().progressFill, 1.0f);

    // Later speed-ups: the label's text hides, the speed text takes its place, larger.
    RunClockTo(16.0f);
    ASSERT_EQ(A().difficultyStep, 2);
    EXPECT_TRUE(Label().activeInHierarchy());
    EXPECT_FALSE(LabelTextOn());
    EXPECT_EQ(Speed().text, "1.4x Speed");
    EXPECT_TRUE(Speed().gameObject()->activeInHierarchy());
    EXPECT_FLOAT_EQ(Speed().transform()->localScale().x, 1.3f);
    EXPECT_FLOAT_EQ(SpeedY(), 0.0f);
}

TEST_F(ProgressBar, RestartTakesTheBarAwayAndTheNextRunStartsEmpty) {
    Store().SetInt("songEnded-1", 1);
    StartScene({TestSong("song", 120, 16.2f, 0)});
    StartRun();
    RunClockTo(16.0f);
    ASSERT_TRUE(Label().activeSelf());
    // Without an animation (no asset folder here) the bar goes at once.
    A().PlayRestart();
    EXPECT_FALSE(Bar().activeSelf());
    EXPECT_FALSE(A().progressBarShown);
    A().PlayRestart();  // a second restart finds nothing to take out
    EXPECT_FALSE(Bar().activeSelf());
    A().PlayStart();
    EXPECT_TRUE(Bar().activeSelf());
    EXPECT_FLOAT_EQ(Fill(), 0.0f);
    EXPECT_FALSE(Label().activeSelf()) << "the last run's speed text does not come back with the bar";
    EXPECT_FALSE(A().endlessModeTextActive);
}
