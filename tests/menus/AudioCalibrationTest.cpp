// The audio offset setting (its key, default and save) and the calibration screen: the median
// of the taps' lags with stray taps dropped, the metronome on unscaled time, Keep and Try again.
#include <gtest/gtest.h>

#include <random>

#include "core/GameFixture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/audio/AudioHandler.h"
#include "game/menus/AudioCalibration.h"
#include "game/menus/OptionsMenu.h"

namespace {

using game::AudioCalibration;
using game::ButtonField;

class Calibration : public gametest::GameTest {
protected:
    // Called by each test rather than from SetUp, because the store and the device latency have to
    // be in place before the scene starts and reads them.
    void StartMenus() {
        engine::Screen::Set(1080, 1920);
        engine::Input::Install();
        StartScene();
    }
    // Looks the instance up at each call, so it stays right after a restart within a test. It may
    // only be used once StartMenus has run.
    static game::OptionsMenu& O() { return *game::OptionsMenu::instance; }
    static AudioCalibration& Cal() { return *AudioCalibration::instance; }
    // Runs frames until the session clock reaches `seconds`, then presses Space on that instant.
    static void TapAt(double seconds) {
        while (Cal().elapsed + dt < seconds) Frames(1);
        // Whole frames have brought the clock to within one frame of the target, and the frame
        // that sees the key is cut to the remainder, so the tap's time does not depend on the
        // frame rate. The floor of 0.0001 s keeps the frame length positive if the clock is
        // already there. The release is queued for the next frame; without it the next tap would
        // be no new press.
        engine::Input::PushKey(engine::Key::Space, true);
        Frames(1, static_cast<float>(std::max(1e-4, seconds - Cal().elapsed)));
        engine::Input::PushKey(engine::Key::Space, false);
    }
    // Time of click k on the session clock, counted from 0 for the first click after the lead-in.
    static double BeatTime(int k) { return AudioCalibration::leadInSeconds + k * static_cast<double>(AudioCalibration::beatSeconds); }
};

// Each value lies within jitterMs of lagMs, so the standard deviation cannot exceed jitterMs,
// which is why the cases use it as their spread limit. The fixed seed repeats the same values.
std::vector<float> Jittered(float lagMs, float jitterMs, int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-jitterMs, jitterMs);
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(lagMs + jitter(rng));
    return v;
}

}  // namespace

TEST(CalibrationMeasure, MedianOfTheLagsWithStrayTapsDropped) {
    struct Case {
        const char* what;
        std::vector<float> lags;
        bool valid;
        // A tolerance of 1000 leaves the offset practically unchecked, as for a failed estimate
        // with no promised value.
        float offset, tolerance;
        int kept;
        // The default is wide enough to leave the spread unchecked.
        float maxSpread = 1000.0f;
    };
    std::vector<float> withStrays = Jittered(180.0f, 15.0f, 13, 3);
    // The three strays sort below the 13 steady taps, so the middle two of 16 are still steady
    // ones near 180, and the strays can be told by their distance from that median.
    withStrays.insert(withStrays.end(), {-290.0f, 0.0f, 20.0f});  // taps well off the others
    std::vector<float> fewSteady = Jittered(100.0f, 5.0f, 7, 5);
    // Four strays sort below the seven steady taps and five above, so the median is still close to
    // 100. The try fails only because too few taps are left.
    fewSteady.insert(fewSteady.end(), {-290.0f, 280.0f, -280.0f, 290.0f, -270.0f, 295.0f, -260.0f, 285.0f, 275.0f});
    // Taps far from the median are dropped first, then the kept ones give the result. For 10 to 80
    // the median is (40 + 50) / 2 = 45 and all eight stay, though the outer ones are 35 ms away.
    // For -100 and 250 it is 75, both are 175 ms away, and nothing is kept. Eight kept taps are
    // enough here, seven are not.
    const Case cases[] = {
        {"180 ms lag, 15 ms jitter", Jittered(180.0f, 15.0f, 16, 1), true, 180.0f, 5.0f, 16, 15.0f},
        {"another seed", Jittered(180.0f, 15.0f, 16, 2), true, 180.0f, 5.0f, 16, 15.0f},
        {"early taps", Jittered(-60.0f, 10.0f, 16, 4), true, -60.0f, 5.0f, 16, 10.0f},
        {"strays dropped", withStrays, true, 180.0f, 5.0f, 13, 15.0f},
        {"even count: mean of the middle two", {10, 20, 30, 40, 50, 60, 70, 80}, true, 45.0f, 1e-4f, 8},
        {"too few steady taps", fewSteady, false, 0.0f, 1000.0f, 7},
        {"no taps", {}, false, 0.0f, 1e-4f, 0},
        {"two far groups, none near their middle", {-200, -200, 200, 200}, false, 0.0f, 1e-4f, 0},
        {"two taps far apart", {-100, 250}, false, 0.0f, 1e-4f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AudioCalibration::Estimate e = AudioCalibration::Measure(c.lags);
        EXPECT_EQ(e.valid, c.valid);
        EXPECT_NEAR(e.offsetMs, c.offset, c.tolerance);
        EXPECT_LE(e.spreadMs, c.maxSpread);
        EXPECT_EQ(e.kept, c.kept);
    }
    // The mean is 10 and each lag is 5 away from it, so the result is exactly 5 when dividing by
    // the count; dividing by one less would give about 5.35.
    const auto e = AudioCalibration::Measure({5, 5, 5, 5, 15, 15, 15, 15});
    EXPECT_NEAR(e.spreadMs, 5.0f, 1e-4f) << "the spread is the kept lags' standard deviation";
}

TEST(CalibrationMeasure, LagIsAgainstTheNearestClick) {
    const double first = AudioCalibration::leadInSeconds, beat = AudioCalibration::beatSeconds;
    EXPECT_NEAR(AudioCalibration::LagMs(first + 3 * beat + 0.18), 180.0f, 1e-3f);
    EXPECT_NEAR(AudioCalibration::LagMs(first + 3 * beat - 0.05), -50.0f, 1e-3f);
    EXPECT_NEAR(AudioCalibration::LagMs(first + 3 * beat + 0.29), 290.0f, 1e-3f);
    // Clicks are 0.6 s apart, so 0.31 s after one click is 0.29 s before the next and the sign
    // turns.
    EXPECT_NEAR(AudioCalibration::LagMs(first + 3 * beat + 0.31), -290.0f, 1e-3f) << "nearer the next click";
    // The lead-in lasts 1.2 s, so this is 0.2 - 1.2 = -1 s. No click is assumed before the first
    // one, so the lag may exceed half a beat here.
    EXPECT_NEAR(AudioCalibration::LagMs(0.2), -1000.0f, 1e-3f) << "before the first click";
}

TEST_F(Calibration, OffsetStartsFromTheStoreElseTheDeviceLatency) {
    struct Case {
        int deviceLatencyMs;  // -1: not reported
        std::optional<float> stored;
        float expected;
    };
    // A stored value wins over the device's figure, and a device that reports nothing gives 0.
    // Either source is limited to -300 to 300 ms.
    for (Case c : {Case{-1, {}, 0.0f}, Case{120, {}, 120.0f}, Case{450, {}, 300.0f}, Case{120, -40.0f, -40.0f},
                   Case{-1, 900.0f, 300.0f}, Case{-1, -1000.0f, -300.0f}}) {
        SCOPED_TRACE(testing::Message() << c.deviceLatencyMs << " ms device, stored " << c.stored.value_or(-9999));
        engine::FrameLoop::Reset();
        // Gives each case an empty store; otherwise the value saved by the case before would win
        // over the device latency.
        game::ServiceSetup::InstallForTests();
        game::Services::Device().SetOutputLatencyMs(c.deviceLatencyMs);
        if (c.stored) Store().SetFloat("audioOffsetMs", *c.stored);
        StartMenus();
        EXPECT_FLOAT_EQ(O().audioOffsetMs, c.expected);
        EXPECT_FLOAT_EQ(A().audioOffsetMs, c.expected) << "handed to the music";
        // Saving writes back the limited value, so a stored 900 becomes 300.
        M().Save();
        EXPECT_FLOAT_EQ(Store().GetFloat("audioOffsetMs"), c.expected);
    }
}

TEST_F(Calibration, ChosenOffsetIsStoredAndSurvivesARestart) {
    StartMenus();
    O().ChooseAudioOffset(175.0f);
    // Already stored by the choice itself, before the save below.
    EXPECT_FLOAT_EQ(Store().GetFloat("audioOffsetMs"), 175.0f);
    EXPECT_FLOAT_EQ(A().audioOffsetMs, 175.0f);
    EXPECT_EQ(O().audioOffsetText->text, "Audio offset: +175 ms");
    M().Save();
    engine::FrameLoop::Reset();  // the store stays: a new launch on the same data
    // Would become the offset if the stored choice were lost.
    game::Services::Device().SetOutputLatencyMs(40);
    StartMenus();
    EXPECT_FLOAT_EQ(O().audioOffsetMs, 175.0f) << "the player's choice beats the device's figure";
    EXPECT_FLOAT_EQ(A().audioOffsetMs, 175.0f);
}

TEST_F(Calibration, SixteenSpaceTapsWithALagBecomeTheOffset) {
    StartMenus();
    O().gameObject()->SetActive(true);
    O().calibrate->task(0);
    ASSERT_TRUE(Cal().gameObject()->activeSelf());
    EXPECT_TRUE(Cal().tapping);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> jitter(-0.015, 0.015);
    // Its lag is -400 ms. It uses up one of the session's 16 taps but is dropped from the
    // estimate, so 15 more taps end the session and 15 are kept.
    TapAt(BeatTime(0) - 0.4);  // a stray tap before the first click
    for (int k = 0; k < 15; ++k) TapAt(BeatTime(k) + 0.18 + jitter(rng));
    EXPECT_FALSE(Cal().tapping);
    EXPECT_GE(Cal().scheduledBeats, 15);
    ASSERT_TRUE(Cal().estimate.valid);
    EXPECT_EQ(Cal().estimate.kept, 15);
    EXPECT_NEAR(Cal().estimate.offsetMs, 180.0f, 5.0f);
    EXPECT_TRUE(Cal().choice->activeSelf());
    // Copied now, because trying again starts a new estimate.
    const float measured = Cal().estimate.offsetMs;

    Cal().tryAgain->task(0);  // a fresh session, nothing kept yet
    EXPECT_TRUE(Cal().tapping);
    EXPECT_TRUE(Cal().lagsMs.empty());
    EXPECT_FALSE(Store().HasKey("audioOffsetMs"));
    // The clock starts again from 0, so the same beat times apply. Without jitter the spread has
    // to be close to 0.
    for (int k = 0; k < 16; ++k) TapAt(BeatTime(k) + 0.18);
    ASSERT_TRUE(Cal().estimate.valid);
    EXPECT_NEAR(Cal().estimate.offsetMs, 180.0f, 1.0f);
    EXPECT_NEAR(Cal().estimate.spreadMs, 0.0f, 1.0f);
    Cal().keep->task(0);
    EXPECT_FALSE(Cal().gameObject()->activeSelf());
    EXPECT_NEAR(O().audioOffsetMs, 180.0f, 1.0f);
    EXPECT_NEAR(Store().GetFloat("audioOffsetMs"), 180.0f, 1.0f);
    EXPECT_NE(measured, 0.0f);
}

TEST_F(Calibration, MetronomeRunsOnUnscaledTimeAndGivesUpWithoutTaps) {
    StartMenus();
    engine::Time::timeScale = 0.0f;
    Cal().Open();
    // Sixty frames make one second, still inside the 1.2 s lead-in; the next sixty reach 2 s, past
    // the first click.
    Frames(60);
    EXPECT_NEAR(Cal().elapsed, 1.0, 1e-3) << "the game's time scale does not hold it";
    EXPECT_EQ(Cal().scheduledBeats, 0) << "silent lead-in";
    Frames(60);
    EXPECT_GE(Cal().scheduledBeats, 1);
    while (Cal().tapping && Cal().elapsed < 60.0) Frames(1);
    // The time scale is global and has to be put back for later tests. The checks before this line
    // do not stop the test, so it is reached even when one fails.
    engine::Time::timeScale = 1.0f;
    EXPECT_FALSE(Cal().tapping);
    // Without taps the session ends by itself after the last click; the 60 s limit on the loop
    // only keeps a broken session from hanging the test.
    EXPECT_EQ(Cal().scheduledBeats, AudioCalibration::maxBeats);
    EXPECT_FALSE(Cal().estimate.valid);
    EXPECT_FALSE(Cal().keep->gameObject()->activeSelf()) << "nothing to keep";
    EXPECT_TRUE(Cal().tryAgain->gameObject()->activeSelf());
    EXPECT_FALSE(Store().HasKey("audioOffsetMs"));
}

// While tapping, after a steady result and after a failed try, the panel can be closed, and
// each row of buttons sits centred on the panel (a failed try's lone "Try again" too).
TEST_F(Calibration, PanelCanAlwaysBeClosedAndItsButtonsSitCentred) {
    StartMenus();
    auto centreX = [](const ButtonField* b) { return static_cast<engine::RectTransform*>(b->transform())->ScreenRect().center().x; };
    const float panelX = static_cast<engine::RectTransform*>(Cal().transform())->ScreenRect().center().x;
    // Takes the middle of the span covered by the visible buttons. Hidden ones are left out, so a
    // lone "Try again" has to be centred itself rather than keep its place beside a hidden button.
    auto rowCentre = [&](std::initializer_list<const ButtonField*> row) {
        float lo = 1e9f, hi = -1e9f;
        for (const ButtonField* b : row) {
            if (!b->gameObject()->activeInHierarchy()) continue;
            const engine::UiRect r = static_cast<engine::RectTransform*>(b->transform())->ScreenRect();
            lo = std::min(lo, r.min.x);
            hi = std::max(hi, r.max.x);
        }
        return (lo + hi) / 2;
    };
    struct Case {
        const char* phase;
        bool steady;       // taps on the beat, else none at all
        bool tapping;      // still tapping when checked
        bool keepShown;
    };
    for (Case c : {Case{"tapping", true, true, false}, Case{"steady result", true, false, true},
                   Case{"failed try", false, false, false}}) {
        Cal().Open();
        // Sixteen taps end the steady session at once; with no taps, the loop below runs until the
        // session gives up.
        if (!c.tapping) {
            if (c.steady)
                for (int k = 0; k < 16; ++k) TapAt(BeatTime(k) + 0.05);
            while (Cal().tapping && Cal().elapsed < 60.0) Frames(1);
        } else {
            // Half a second is still within the lead-in, so the session is waiting for taps.
            Frames(30);
        }
        Frames(1);
        EXPECT_EQ(Cal().tapping, c.tapping) << c.phase;
        EXPECT_EQ(Cal().estimate.valid, c.keepShown) << c.phase;
        EXPECT_TRUE(Cal().close->gameObject()->activeInHierarchy()) << c.phase << ": Close is shown";
        EXPECT_NEAR(centreX(Cal().close.Get()), panelX, 1.0f) << c.phase;
        EXPECT_EQ(Cal().keep->gameObject()->activeInHierarchy(), c.keepShown) << c.phase;
        EXPECT_EQ(Cal().tryAgain->gameObject()->activeInHierarchy(), !c.tapping) << c.phase;
        // While tapping, neither button of this row is shown, and rowCentre would have nothing to
        // measure.
        if (!c.tapping) {
            EXPECT_NEAR(rowCentre({Cal().keep.Get(), Cal().tryAgain.Get()}), panelX, 1.0f) << c.phase;
        }
        // The shown buttons do not overlap one another.
        std::vector<engine::UiRect> rects;
        // Holds just the visible buttons, so the numbers in the message below count those and not
        // the full list.
        for (const ButtonField* b : {Cal().keep.Get(), Cal().tryAgain.Get(), Cal().close.Get()})
            if (b->gameObject()->activeInHierarchy()) rects.push_back(static_cast<engine::RectTransform*>(b->transform())->ScreenRect());
        // Two rectangles overlap only if their ranges cross in both x and y. The strict
        // comparisons let edges touch.
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_FALSE(rects[i].min.x < rects[j].max.x && rects[j].min.x < rects[i].max.x && rects[i].min.y < rects[j].max.y &&
                             rects[j].min.y < rects[i].max.y)
                    << c.phase << ": buttons " << i << " and " << j << " overlap";
        Cal().close->task(0);
        EXPECT_FALSE(Cal().gameObject()->activeSelf()) << c.phase << ": closed";
        EXPECT_FALSE(Store().HasKey("audioOffsetMs")) << c.phase << ": closing keeps nothing";
    }
}

// Effects rendered after the game started replace the synthesised stand-ins in their players:
// the game's effect sources, and the calibration's metronome, even one already ticking (it
// takes the new click between two clicks).
TEST_F(Calibration, RenderedClickReplacesTheStandInWhileTheMetronomeRuns) {
    StartMenus();
    Cal().Open();
    while (Cal().scheduledBeats < 2) Frames(1);
    // Reads the clip afresh at each call, since it changes during the test.
    auto metronome = [] { return Cal().gameObject()->GetComponent<engine::AudioSource>()->clip(); };
    ASSERT_TRUE(metronome());
    auto rendered = engine::AudioClip::FromSamples("fx-click", 1000, 1, std::vector<float>(50, 0.5f));
    auto coin = engine::AudioClip::FromSamples("fx-coin", 1000, 1, std::vector<float>(50, 0.25f));
    A().UseEffect("click", rendered);
    A().UseEffect("coin", coin);
    EXPECT_EQ(A().clickSource->clip(), rendered);
    EXPECT_EQ(A().coinSource->clip(), coin);
    EXPECT_EQ(A().coinSound, coin);
    // The game's own sources switch at once, but here a click is already scheduled, so the new
    // clip has to wait.
    EXPECT_NE(metronome(), rendered) << "not while a click waits to be played";
    // The next scheduled beat marks the point where the waiting clip has been taken over.
    const int beats = Cal().scheduledBeats;
    while (Cal().scheduledBeats == beats) Frames(1);
    EXPECT_EQ(metronome(), rendered);
    Cal().Close();
    Cal().Open();
    EXPECT_EQ(metronome(), rendered);
}
