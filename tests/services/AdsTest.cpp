/*
 * Exercises the simulated rewarded-ad network and the fake one that tests steer by hand. The
 * simulated network moves forward through Tick: loading, the promotion's clock and the delivery of
 * events all happen there, so showing or closing an ad produces its event on a later Tick. The
 * fixture sets a network up and records the events in order, and the tests compare that record
 * with the expected sequence. Splitting time into chosen ticks lets them check the state just
 * before and just at each boundary.
 */
#include "engine/core/Log.h"
#include "platform/FakeAds.h"
#include "platform/SimulatedAds.h"

#include <gtest/gtest.h>

using platform::AdsFill;
using platform::RewardedAdEvent;
using platform::SimulatedAds;

namespace {

// One delivered event, reduced to what the tests compare; the error message is checked on arrival
// instead.
struct Received {
    RewardedAdEvent event;
    int errorCode;
};

bool operator==(const Received& a, const Received& b) { return a.event == b.event && a.errorCode == b.errorCode; }

// Lets gtest print a mismatch as event name and code instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Received& r) {
    return out << platform::AdsSdk::EventName(r.event) << "/" << r.errorCode;
}

// An ad network set up the way the game's ad gateway does it, recording every callback.
class AdsFixture : public ::testing::Test {
protected:
    void SetUpAds(platform::SimulatedAdsDef def) {
        // Calling this again in one test replaces the network, but the recorded results are kept
        // and would add up.
        ads = std::make_unique<SimulatedAds>(def);
        // Consent is applied before Initialise, and the init callback is in place by then too, so
        // its result cannot be missed.
        ads->ApplyConsent({});
        ads->SetInitCallback([this](bool success, const platform::AdsError&) { initResults.push_back(success); });
        ads->Initialise();
        ads->SetRewardedCallback([this](RewardedAdEvent event, const platform::AdsError& error) {
            received.push_back({event, error.code});
            if (event == RewardedAdEvent::Error) {
                // Errors must carry a readable message, which is checked here for the tests that
                // use this callback.
                EXPECT_FALSE(error.message.empty());
            }
        });
    }
    void TickFor(float seconds, float step = 0.25f) {
        // Rounds up to whole steps: 2 s makes 8 ticks of 0.25, while 1.1 s would make 5. Quarter
        // seconds are exact in binary, so the sum does not drift.
        for (float t = 0.0f; t < seconds; t += step) ads->Tick(step);
    }

    std::unique_ptr<SimulatedAds> ads;
    std::vector<bool> initResults;
    std::vector<Received> received;
};

struct SequenceCase {
    const char* name;
    AdsFill fill;
    // Whether an ad is reported as loaded. This is true for the Error fill as well, where the
    // failure comes at showing.
    bool loads;
    std::vector<Received> events;
};

void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

class AdsSequence : public AdsFixture, public ::testing::WithParamInterface<SequenceCase> {};

}  // namespace

// Request, wait as the gateway does, show when loaded (or anyway), close once the button shows.
TEST_P(AdsSequence, SendsTheEventsOfItsFill) {
    const SequenceCase& c = GetParam();
    SetUpAds({.fill = c.fill});
    engine::Log::BeginCapture();
    TickFor(2.0f);
    EXPECT_EQ(initResults, std::vector<bool>{true});
    EXPECT_EQ(ads->IsRewardedLoaded(), c.loads);
    // Shown even when nothing has loaded, because the NoFill case expects its error from this
    // call.
    ads->ShowRewarded();
    // The limit of 60 ticks, 15 s, ends the loop in the error cases, where no close button
    // appears.
    for (int frame = 0; frame < 60 && !ads->CloseButtonVisible(); ++frame) ads->Tick(0.25f);
    if (ads->CloseButtonVisible()) ads->Close();
    // Closing queues its event, so one more Tick is needed to deliver it.
    ads->Tick(0.25f);
    const auto lines = engine::Log::EndCapture();

    EXPECT_EQ(received, c.events);
    EXPECT_FALSE(ads->IsShowing());
    size_t eventLines = 0;
    // rfind with position 0 tests for a prefix. The bool adds 0 or 1, giving one expected log line
    // per event.
    for (const auto& line : lines) eventLines += line.rfind("Rewarded ad event:", 0) == 0;
    EXPECT_EQ(eventLines, c.events.size());
}

INSTANTIATE_TEST_SUITE_P(
    SimulatedAds, AdsSequence,
    ::testing::Values(
        SequenceCase{"Fill", AdsFill::Fill, true,
                     {{RewardedAdEvent::Opened, 0}, {RewardedAdEvent::RewardEarned, 0}, {RewardedAdEvent::Closed, 0}}},
        SequenceCase{"NoFill", AdsFill::NoFill, false, {{RewardedAdEvent::Error, SimulatedAds::ErrorNoAdLoaded}}},
        SequenceCase{"Error", AdsFill::Error, true, {{RewardedAdEvent::Error, SimulatedAds::ErrorShowFailed}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsFixture, AdLoadsAfterTheConfiguredDelay) {
    SetUpAds({.loadDelaySeconds = 1.5f});
    ads->Tick(0.5f);
    ads->Tick(0.5f);
    // 0.5 + 0.5 + 0.25 = 1.25 s is still short of 1.5. The next quarter second lands exactly on
    // the delay, and reaching it is enough to load.
    ads->Tick(0.25f);
    EXPECT_FALSE(ads->IsRewardedLoaded());
    ads->Tick(0.25f);
    EXPECT_TRUE(ads->IsRewardedLoaded());

    SetUpAds({.loadDelaySeconds = 0.0f});
    EXPECT_FALSE(ads->IsRewardedLoaded());  // not before the first Tick
    ads->Tick(0.0f);
    EXPECT_TRUE(ads->IsRewardedLoaded());
}

TEST_F(AdsFixture, PromotionRunsItsSecondsThenRewardsThenShowsClose) {
    SetUpAds({.loadDelaySeconds = 0.0f, .promotionSeconds = 5.0f});
    ads->Tick(0.0f);
    ads->ShowRewarded();
    EXPECT_TRUE(ads->IsShowing());
    EXPECT_TRUE(received.empty());  // nothing arrives from inside ShowRewarded
    // Showing uses up the loaded ad at once, even before the "opened" event is delivered.
    EXPECT_FALSE(ads->IsRewardedLoaded());

    ads->Tick(1.0f);  // delivers "opened"; the promotion's clock starts after it
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].event, RewardedAdEvent::Opened);
    EXPECT_EQ(ads->Remaining(), 5.0f);

    // 5.0 - 4.5 leaves 0.5 s, so neither the reward nor the close button may appear yet. The next
    // half second reaches zero exactly and brings both.
    ads->Tick(4.5f);
    EXPECT_FLOAT_EQ(ads->Remaining(), 0.5f);
    EXPECT_FALSE(ads->CloseButtonVisible());
    EXPECT_EQ(received.size(), 1u);

    ads->Tick(0.5f);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].event, RewardedAdEvent::RewardEarned);
    EXPECT_TRUE(ads->CloseButtonVisible());
    EXPECT_TRUE(ads->IsShowing());
    EXPECT_EQ(ads->Remaining(), 0.0f);

    ads->Tick(10.0f);  // the ad waits for its close button
    EXPECT_EQ(received.size(), 2u);
    ads->Close();
    // The ad is gone from the screen at once, but its Closed event waits for the next Tick, which
    // may be zero seconds long.
    EXPECT_FALSE(ads->IsShowing());
    EXPECT_EQ(received.size(), 2u);
    ads->Tick(0.0f);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].event, RewardedAdEvent::Closed);
}

TEST_F(AdsFixture, ClosedBeforeTheEndEarnsNoReward) {
    SetUpAds({.loadDelaySeconds = 0.0f});
    ads->Tick(0.0f);
    ads->ShowRewarded();
    // This tick delivers Opened, and the next runs 2 s of the promotion. Closing then must end its
    // clock, so the long tick afterwards brings Closed and no late reward.
    ads->Tick(1.0f);
    ads->Tick(2.0f);
    ads->Close();
    ads->Tick(10.0f);
    EXPECT_EQ(received, (std::vector<Received>{{RewardedAdEvent::Opened, 0}, {RewardedAdEvent::Closed, 0}}));
}

TEST_F(AdsFixture, FillChangesAtRuntime) {
    SetUpAds({.loadDelaySeconds = 1.0f});
    ads->Tick(1.0f);
    ASSERT_TRUE(ads->IsRewardedLoaded());
    ads->SetFill(AdsFill::NoFill);
    // Switching to NoFill drops an ad that had already loaded, without waiting for a Tick.
    EXPECT_FALSE(ads->IsRewardedLoaded());
    TickFor(30.0f);
    EXPECT_FALSE(ads->IsRewardedLoaded());
    ads->SetFill(AdsFill::Fill);
    // The 30 s spent without fill do not count towards loading: the full 1 s delay runs again from
    // the switch, here as two halves.
    ads->Tick(0.5f);
    EXPECT_FALSE(ads->IsRewardedLoaded());
    ads->Tick(0.5f);
    EXPECT_TRUE(ads->IsRewardedLoaded());
    EXPECT_EQ(SimulatedAds::ParseFill("nofill"), AdsFill::NoFill);
    EXPECT_EQ(SimulatedAds::ParseFill("error"), AdsFill::Error);
    EXPECT_EQ(SimulatedAds::ParseFill("fill"), AdsFill::Fill);
    // The whole text has to match a known name; anything else gives an empty optional, so the
    // caller decides what to do.
    EXPECT_FALSE(SimulatedAds::ParseFill("Fill; rm").has_value());
}

TEST_F(AdsFixture, NextAdLoadsAfterTheLastOneCloses) {
    SetUpAds({.loadDelaySeconds = 1.0f, .promotionSeconds = 1.0f});
    ads->Tick(1.0f);
    ads->ShowRewarded();
    // The zero tick delivers Opened and the next one runs the promotion to its end, which makes
    // the ad closable.
    ads->Tick(0.0f);
    ads->Tick(1.0f);
    ads->Close();
    // Delivering Closed starts the next load. The 1 s delay counts from here, so the ad is ready
    // one second later.
    ads->Tick(0.0f);
    EXPECT_FALSE(ads->IsRewardedLoaded());
    ads->Tick(1.0f);
    EXPECT_TRUE(ads->IsRewardedLoaded());
}

// A callback that shows again or replaces itself runs to its end; what it asks for waits a Tick.
TEST_F(AdsFixture, CallbacksMayCallBackIntoTheNetwork) {
    SetUpAds({.loadDelaySeconds = 0.0f, .promotionSeconds = 1.0f});
    int calls = 0;
    ads->SetRewardedCallback([&](RewardedAdEvent event, const platform::AdsError&) {
        ++calls;
        if (event != RewardedAdEvent::Opened) return;
        ads->ShowRewarded();  // already showing: ignored
        // This replaces the callback while it is still running, so the network has to keep the
        // running one alive until it returns. The new one uses the fixture's members, not the old
        // callback's locals, and stays valid afterwards.
        ads->SetRewardedCallback([&](RewardedAdEvent e, const platform::AdsError& error) {
            received.push_back({e, error.code});
        });
    });
    ads->Tick(0.0f);
    ads->ShowRewarded();
    ads->Tick(0.0f);
    // The first callback saw Opened and nothing more. The ignored second show adds no error event,
    // and Opened is absent from the record below because the first callback does not store it.
    EXPECT_EQ(calls, 1);
    ads->Tick(1.0f);
    ads->Close();
    ads->Tick(0.0f);
    EXPECT_EQ(received, (std::vector<Received>{{RewardedAdEvent::RewardEarned, 0}, {RewardedAdEvent::Closed, 0}}));
}

TEST_F(AdsFixture, ShowBeforeInitialiseIsAnErrorEvent) {
    // Built without SetUpAds so that Initialise is left out. The show then fails with an event of
    // its own code, not with silence.
    ads = std::make_unique<SimulatedAds>();
    ads->SetRewardedCallback([this](RewardedAdEvent e, const platform::AdsError& error) {
        received.push_back({e, error.code});
    });
    ads->ShowRewarded();
    ads->Tick(5.0f);
    EXPECT_EQ(received, (std::vector<Received>{{RewardedAdEvent::Error, SimulatedAds::ErrorNotInitialised}}));
}

TEST(AdsConsent, GatewaySettingsApplyTheGameFlags) {
    platform::FakeAds fake;
    // Default settings mean consent given, not under age and sale allowed; the second call must
    // overwrite all three flags.
    fake.ApplyConsent({});
    EXPECT_EQ(fake.gdprConsent, true);
    EXPECT_EQ(fake.coppaUnderAge, false);
    EXPECT_EQ(fake.ccpaDoNotSell, false);
    fake.ApplyConsent({.gdprConsent = false, .coppaUnderAge = true, .ccpaDoNotSell = true});
    EXPECT_EQ(fake.gdprConsent, false);
    EXPECT_EQ(fake.coppaUnderAge, true);
    EXPECT_EQ(fake.ccpaDoNotSell, true);
}

TEST(FakeAds, DeliversWhatTheTestSends) {
    platform::FakeAds fake;
    std::vector<int> codes;
    fake.SetRewardedCallback([&](RewardedAdEvent e, const platform::AdsError& error) {
        codes.push_back(static_cast<int>(e));
        codes.push_back(error.code);
    });
    fake.SetLoaded(true);
    EXPECT_TRUE(fake.IsRewardedLoaded());
    fake.ShowRewarded();
    EXPECT_EQ(fake.showCount, 1);
    // As in the simulated network, showing uses up the loaded ad.
    EXPECT_FALSE(fake.IsRewardedLoaded());
    fake.SendRewardedEvent(RewardedAdEvent::RewardEarned);
    fake.SendRewardedEvent(RewardedAdEvent::Error, {7, "offline"});
    // The fake delivers inside SendRewardedEvent, with no Tick. The numbers pin the enum's values,
    // 2001 for RewardEarned and -1 for Error, each followed by its code; an event sent without an
    // error carries 0.
    EXPECT_EQ(codes, (std::vector<int>{2001, 0, -1, 7}));
}
