/*
 * Tests of the game manager: moving between worlds, starting and losing a run, paying and saving.
 * Most cases build the real scene on memory services, act on the manager through M(), then read
 * back its fields, the store, the sent events or the notices. What a case needs in the store has
 * to be written before the scene starts, because the manager reads it then. The hooks for ads,
 * dialogs and map ownership are replaced with lambdas that answer at once or keep the answer for
 * later.
 */
#include <algorithm>
#include <cerrno>
#include <limits>
#include <tuple>

#include "core/GameFixture.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "game/core/NoticeBoard.h"
#include "game/gameplay/PlacingHandler.h"
#include "game/track/PathFollow.h"
#include "game/ui/CollectibleCounter.h"
#include "platform/MemoryKeyValueStore.h"

using namespace gametest;

namespace {

class Manager : public GameTest {
protected:
    // Builds the scene with `worlds` worlds before the manager starts.
    void StartWithWorlds(int worlds) {
        game::GameScene::SetSongs({TestSong("one", 120, 180.0f, 2), TestSong("two", 100, 180.0f, 3)});
        game::GameScene::BuildObjects();
        // The list of worlds must have its final size before the first frame runs, because the
        // stored currMap is checked against that size during the start.
        engine::Lifecycle::FindObjectOfType<game::Mess>(true)->maps.resize(static_cast<size_t>(worlds));
        Frames(1);
    }
    // The index counts every event sent since the services were installed for this test, so events
    // of an earlier run in the same test still count.
    static nlohmann::json Params(size_t event) { return game::Services::Sent().Events()[event]["params"]; }
};

}  // namespace

TEST_F(Manager, ChangeWorldWrapsAroundAndStoresAtOnce) {
    StartWithWorlds(3);
    struct Case {
        int from, step, to;
    };
    // Steps may be negative and larger than the number of worlds: 1 by -3 gives -2, which wraps to
    // 1. A bare % would leave it at -2, outside the list.
    for (Case c : {Case{2, 1, 0}, Case{0, 1, 1}, Case{0, -1, 2}, Case{2, -1, 1}, Case{1, -1, 0}, Case{1, -3, 1}}) {
        M().currMap = c.from;
        M().ChangeWorld(c.step);
        EXPECT_EQ(M().currMap, c.to) << c.from << " by " << c.step;
        // The fallback -1 is no valid world, so a change that was never stored cannot pass as
        // world 0.
        EXPECT_EQ(Store().GetInt("currMap", -1), c.to);
    }
}

TEST_F(Manager, StoredWorldOutsideTheWorldsCountsAsZero) {
    Store().SetInt("currMap", 5);
    // Capture starts before the scene is built, since the message is logged while the manager
    // starts.
    engine::Log::BeginCapture();
    StartWithWorlds(3);
    auto lines = engine::Log::EndCapture();
    EXPECT_EQ(M().currMap, 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "currMap 5 is not a world (there are 3); using world 0"), lines.end());
    // Stepping on from the corrected world gives 1; had the 5 survived inside the manager, 5 + 1
    // would wrap to 0.
    M().ChangeWorld(1);
    EXPECT_EQ(M().currMap, 1);
}

TEST_F(Manager, LossSendsOfferImpressionBeforeFailAndSaves) {
    StartScene();
    std::string why;
    ASSERT_TRUE(game::GameScene::StartRun(why)) << why;
    M().LostGame(3.0f, true);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"song_start", "continue_impression", "song_fail"}));
    // Event 1 is the offer's impression and event 2 the fail; both carry the same parameters, as
    // name and value pairs.
    EXPECT_EQ(Params(1), nlohmann::json::parse(R"([["song_name","one"],["level",0]])"));
    EXPECT_EQ(Params(2), Params(1));
    EXPECT_FALSE(M().isPlaying);
    EXPECT_EQ(game::GameScene::Screen(), "lost_offer");
    EXPECT_TRUE(A().fadeMusic);
    // The key ends in 0, the song's place in the list, although this song's saveID is 2.
    EXPECT_EQ(Store().GetInt("songPlayed0"), 1) << "the end of a run is saved";

    M().ClearForRestart();
    EXPECT_EQ(game::GameScene::Screen(), "home");
    ASSERT_TRUE(game::GameScene::StartRun(why)) << why;
    M().LostGame(3.0f, false);
    auto names = EventNames();
    // The first run's events are still in the list, so just the last two are compared: with no
    // offer, nothing stands between start and fail.
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()), (std::vector<std::string>{"song_start", "song_fail"}));
    EXPECT_EQ(game::GameScene::Screen(), "lost");
}

TEST_F(Manager, StartRunMarksTheSongPlayedOnce) {
    StartScene();
    SelectSong(1);
    std::string why;
    ASSERT_TRUE(game::GameScene::StartRun(why));
    EXPECT_TRUE(M().isPlaying);
    EXPECT_EQ(game::GameScene::Screen(), "running");
    // One entry per song in list order: -1 is not played, 1 is played. Just the selected second
    // song changes.
    EXPECT_EQ(M().songsPlayed.values, (std::vector<int>{-1, 1}));
    EXPECT_FALSE(game::GameScene::StartRun(why));
    EXPECT_EQ(why, "a run was already started (screen running)");
    EXPECT_FALSE(M().SongFirstPlay());
    EXPECT_EQ(M().songsPlayed.values, (std::vector<int>{-1, 1}));
}

TEST_F(Manager, ClearForRestartEndsTheTutorialAndResetsClocks) {
    StartScene();
    ASSERT_TRUE(M().playTutorial);
    // Moves the multiplier away from 1 first, otherwise the check after the reset would prove
    // nothing.
    T().SpeedTime(1.5f, 0.0f);
    M().ClearForRestart();
    EXPECT_FALSE(M().playTutorial);
    EXPECT_FLOAT_EQ(T().TimeMultiplier(), 1.0f);
    EXPECT_EQ(Store().GetInt("tutorialPlayed"), 1);
    M().ClearForRestart();  // a second reset changes nothing more
    EXPECT_FALSE(M().playTutorial);
}

TEST_F(Manager, PurchasesPayWithTheRightCurrency) {
    StartScene();
    struct Case {
        int coins, gems, cost, currency;
        bool applied;
        int coinsAfter, gemsAfter;
    };
    int adRequests = 0;
    M().rewardedAd = [&](std::function<void()> apply) {
        ++adRequests;
        apply();
    };
    // The refused cases show that one currency never covers for another: 9 coins do not pay a cost
    // of 10 although 50 gems are there. Currency 2 goes through the ad and touches neither
    // balance; 7 is no known currency and is refused.
    for (Case c : {Case{10, 0, 10, 0, true, 0, 0}, Case{9, 50, 10, 0, false, 9, 50}, Case{0, 5, 5, 1, true, 0, 0},
                   Case{0, 4, 5, 1, false, 0, 4}, Case{3, 3, 1, 2, true, 3, 3}, Case{3, 3, 1, 7, false, 3, 3}}) {
        M().coins = c.coins;
        M().gems = c.gems;
        bool applied = false;
        M().RequestPurchase(c.cost, static_cast<game::Currency>(c.currency), [&] { applied = true; });
        EXPECT_EQ(applied, c.applied) << c.cost << " in currency " << c.currency;
        EXPECT_EQ(M().coins, c.coinsAfter);
        EXPECT_EQ(M().gems, c.gemsAfter);
    }
    EXPECT_EQ(adRequests, 1);
}

TEST_F(Manager, MapPurchaseAsksOnlyForAWorldNotBought) {
    StartWithWorlds(2);
    M().maps[1].cost = 300;
    M().maps[1].currency = game::Currency::gems;
    std::vector<std::string> asked;
    M().mapBought = [](int w) { return w == 0; };
    M().purchaseDialog = [&](int cost, game::Currency currency, std::function<void()>, std::string question) {
        asked.push_back(std::to_string(cost) + "/" + std::to_string(static_cast<int>(currency)) + " " + question);
    };
    M().RequestMapPurchase(0);
    M().currMap = 1;
    // The argument is 0 in both calls; what differs is currMap, which decides the world asked
    // about. World 0 is owned and raises no question.
    M().RequestMapPurchase(0);
    EXPECT_EQ(asked, (std::vector<std::string>{"300/1 Unlock Map?"}));
}

// The dialog's yes (or the ad's reward) can come after the player moved to another world:
// the world asked about is the one that becomes owned, and the shown one stays current.
TEST_F(Manager, MapPurchaseOwnsTheWorldAskedAbout) {
    StartWithWorlds(3);
    M().maps[1].cost = 20;
    M().maps[1].currency = game::Currency::ad;
    std::vector<int> owned;
    M().mapBought = [&](int w) { return w == 0 || std::find(owned.begin(), owned.end(), w) != owned.end(); };
    // The hook records whichever world is current when it is called. To get 1 here after the
    // player moved to 2, the manager has to make world 1 current for the call and put 2 back
    // afterwards.
    M().mapPurchased = [&] { owned.push_back(M().currMap); };
    std::function<void()> pending;
    M().purchaseDialog = [&](int, game::Currency, std::function<void()> apply, std::string) { pending = std::move(apply); };
    M().currMap = 1;
    M().RequestMapPurchase(0);
    ASSERT_TRUE(pending);
    M().ChangeWorld(1);
    pending();
    EXPECT_EQ(owned, std::vector<int>{1});
    EXPECT_EQ(M().currMap, 2);
    // The dialog may answer after the manager is gone (a scene change): the answer buys nothing.
    pending = nullptr;
    // World 2 is current now and not owned, so a second question opens.
    M().RequestMapPurchase(0);
    ASSERT_TRUE(pending);
    // Destroyed immediately, not at the end of a frame, so that the manager is already gone when
    // the answer arrives.
    engine::DestroyImmediate(M().gameObject());
    ASSERT_EQ(game::Mess::instance, nullptr);
    pending();
    EXPECT_EQ(owned, std::vector<int>{1});
}

TEST_F(Manager, ASongsTimingReachesThePlacementAndTheFollower) {
    StartWithWorlds(1);
    struct Case { int bpm; float pointsPerSecond; };
    // Both cases keep the ratio of one point per second to 3 bpm: 90 / 3 = 30 and 150 / 3 = 50.
    for (const Case c : {Case{90, 30.0f}, Case{150, 50.0f}}) {
        SCOPED_TRACE(c.bpm);
        A().OnSongChanged(TestSong("tempo", c.bpm, 60.0f, 9));
        EXPECT_FLOAT_EQ(game::PathFollow::instance->pointsPerSecond, c.pointsPerSecond);
        EXPECT_EQ(game::PlacingHandler::instance->obstaclesPerSong, A().beatsPerSong + 1);
        EXPECT_EQ(game::PlacingHandler::instance->obstaclesPerWait, A().beatsPerWait - 1);
    }
}

TEST(ManagerMaths, RightRightIsTheHorizontalRight) {
    EXPECT_EQ(game::Mess::RightRight({0.0f, 0.0f, 1.0f}), glm::vec3(1.0f, 0.0f, 0.0f));
    // The height of 5 is dropped: the result lies in the horizontal plane, with x taken from z and
    // z from the negated x.
    EXPECT_EQ(game::Mess::RightRight({1.0f, 5.0f, 0.0f}), glm::vec3(0.0f, 0.0f, -1.0f));
}

namespace {
// The cast to a reference throws std::bad_cast if the installed store is of another type, instead
// of handing back null.
platform::MemoryKeyValueStore& MemoryStore() { return dynamic_cast<platform::MemoryKeyValueStore&>(game::Services::Store()); }
}  // namespace

// A payment, an ad's reward and what they bought are written at once, in one full save: a kill
// right after loses none of them.
TEST_F(Manager, EveryPaymentAndRewardIsSavedAtOnce) {
    StartScene();
    M().rewardedAd = [](std::function<void()> apply) { apply(); };
    struct Case {
        int cost, currency;
        int coinsAfter, gemsAfter;
    };
    M().coins = 100;
    M().gems = 20;
    // Balances carry over from case to case: 100 - 40 leaves 60 coins, then 20 - 5 leaves 15 gems,
    // and the ad changes neither.
    for (Case c : {Case{40, 0, 60, 20}, Case{5, 1, 60, 15}, Case{1, 2, 60, 15}}) {
        const int saves = MemoryStore().SaveCount();
        M().RequestPurchase(c.cost, static_cast<game::Currency>(c.currency), [] { game::Services::Store().SetInt("bought", 1); });
        EXPECT_EQ(MemoryStore().SaveCount(), saves + 1) << "currency " << c.currency;
        EXPECT_EQ(Store().GetInt("coins"), c.coinsAfter);
        EXPECT_EQ(Store().GetInt("gems"), c.gemsAfter);
        Store().DeleteKey("bought");
    }
    // A purchase that is refused pays nothing and writes nothing.
    const int saves = MemoryStore().SaveCount();
    M().RequestPurchase(1000, game::Currency::coins, [] {});
    EXPECT_EQ(MemoryStore().SaveCount(), saves);
}

// Balances from a save are held to 0 … maxBalance, and adding saturates instead of wrapping.
TEST_F(Manager, BalancesStayBetweenZeroAndTheMaximum) {
    Store().SetInt("coins", -25);
    Store().SetInt("gems", game::Mess::maxBalance);
    StartScene();
    EXPECT_EQ(M().coins, 0);
    EXPECT_EQ(M().gems, game::Mess::maxBalance);
    // A positive amount adds and a negative one takes away, so these two calls push against the
    // upper and the lower limit.
    game::CollectibleCounter::Charge(nullptr, game::Currency::gems, 1);
    EXPECT_EQ(M().gems, game::Mess::maxBalance);
    game::CollectibleCounter::Charge(nullptr, game::Currency::coins, -10);
    EXPECT_EQ(M().coins, 0);
    // The first element names the tuple type, which lets the others be plain braces. The smallest
    // int is the extreme withdrawal and still ends at 0.
    for (auto [balance, amount, sum] : {std::tuple{5, 3, 8}, {game::Mess::maxBalance - 1, 10, game::Mess::maxBalance},
                                        {3, -5, 0}, {0, std::numeric_limits<int>::min(), 0}})
        EXPECT_EQ(game::Mess::AddToBalance(balance, amount), sum) << balance << " + " << amount;
}

// Saves that fail tell the player once, in words that say why.
TEST_F(Manager, FailingSavesTellThePlayerOnce) {
    StartScene();
    game::NoticeBoard::Reset();
    MemoryStore().FailSaves(ENOSPC);
    M().Save();
    // A second save attempt while the store still fails; the board must hold one notice, not two.
    M().RequestPurchase(0, game::Currency::coins, [] {});
    EXPECT_EQ(game::NoticeBoard::Posted(), std::deque<std::string>{"Progress cannot be saved: disk full"});
    MemoryStore().FailSaves(0);
    M().Save();
    // A save that works again neither posts anything new nor takes the first notice back.
    EXPECT_EQ(game::NoticeBoard::Posted().size(), 1u);
}
