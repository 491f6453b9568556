/*
 * Checks which parts of a player's progress reach the key-value store and what comes back at the
 * next start. A test puts keys in Store(), starts the scene, changes the state behind M(), and
 * then saves through an app pause, a quit or Save(). The result is read from the store, or from
 * M() after a relaunch. Keys meant to be loaded at the start must be stored before StartScene.
 */
#include "core/GameFixture.h"
#include "engine/core/Lifecycle.h"
#include "game/core/Zandor.h"

#include <fmt/format.h>

using namespace gametest;

namespace {

class Progress : public GameTest {
protected:
    // Ends the app's life without touching the store, then starts the scene again on it.
    void Relaunch() {
        engine::FrameLoop::Reset();
        StartScene();
    }
};

}  // namespace

TEST_F(Progress, FreshStoreStartsFromDefaults) {
    StartScene();
    EXPECT_EQ(M().coins, 0);
    EXPECT_EQ(M().gems, game::Mess::tutorialGems);  // the tutorial's start gift
    EXPECT_EQ(M().currMap, 0);
    EXPECT_TRUE(M().playTutorial);
    EXPECT_EQ(Store().GetInt("tutorialPlayed", 0), 1);  // marked as soon as it starts
    EXPECT_FALSE(M().isPlaying);
    EXPECT_FLOAT_EQ(M().revivingTime, 3.0f);
    // Only the current song's highscore has been read (by the ball and the run screens), as 0.
    EXPECT_EQ(M().highscores.values, (std::vector<int>{0, -1}));
}

TEST_F(Progress, SaveAndLoadRoundTripOnAUsedStore) {
    Store().SetInt("coins", 50);
    Store().SetInt("gems", 7);
    Store().SetInt("tutorialPlayed", 1);
    Store().SetInt("highscore0", 33);  // song 0: save id 2 − 2 songs
    Store().SetInt("songEnded1", 1);
    StartScene();
    EXPECT_EQ(M().coins, 50);
    EXPECT_EQ(M().gems, 7);
    EXPECT_FALSE(M().playTutorial);
    EXPECT_EQ(M().HighscoreOfCurrLevel(), 33);
    EXPECT_TRUE(M().SongEnded(1));
    EXPECT_FALSE(M().SongEnded(0));

    // These three changes live only in memory until the pause saves them. The relaunch then drops
    // the memory, so what M() holds afterwards came from the store. Gems stay 7 because a played
    // tutorial gives no gift again.
    M().coins = 61;
    M().SetHighscoreOfCurrLevel(40);
    M().songsPlayed.values[1] = 1;
    engine::Lifecycle::ApplicationPause(true);
    Relaunch();
    EXPECT_EQ(M().coins, 61);
    EXPECT_EQ(M().gems, 7);
    EXPECT_EQ(M().HighscoreOfCurrLevel(), 40);
    EXPECT_EQ(Store().GetInt("songPlayed1"), 1);
    EXPECT_EQ(Store().GetInt("songEnded1"), 1);
    EXPECT_FALSE(Store().HasKey("songPlayed0"));  // never read nor written: left alone
}

TEST_F(Progress, BackgroundSavesAndForegroundDoesNot) {
    StartScene();
    // The tutorial's gems were saved as they were given, with the balance of then.
    EXPECT_EQ(Store().GetInt("coins", -1), 0);
    // Changed in memory only: coming to the foreground must leave the stored 0, and going to the
    // background must write the 12.
    M().coins = 12;
    engine::Lifecycle::ApplicationPause(false);
    EXPECT_EQ(Store().GetInt("coins", -1), 0);
    engine::Lifecycle::ApplicationPause(true);
    EXPECT_EQ(Store().GetInt("coins"), 12);
    EXPECT_EQ(Store().GetInt("gems"), 10);
    M().coins = 13;
    engine::Lifecycle::ApplicationPause(false);
    EXPECT_EQ(Store().GetInt("coins"), 12);
    engine::Lifecycle::ApplicationQuit();
    EXPECT_EQ(Store().GetInt("coins"), 13);
}

// An element of -1 has not been read yet. Value() fills it from the store on first use, and Save()
// skips those still at -1.
TEST_F(Progress, InteLoadsLazilyAndSavesOnlyWhatWasTouched) {
    StartScene();
    Store().SetInt("highscore0", 5);
    Store().SetInt("highscore1", 8);
    Zandor::inte scores(2, "highscore");
    EXPECT_EQ(scores.values, (std::vector<int>{-1, -1}));
    EXPECT_EQ(scores.Value(0), 5);
    Store().SetInt("highscore0", 99);
    EXPECT_EQ(scores.Value(0), 5) << "an element is read once per launch";
    scores.values[1] = 2;  // assigned before any read: the assignment wins
    EXPECT_EQ(scores.Value(1), 2);
    // The cached 5 is what Save() writes back, so this 77 is overwritten.
    Store().SetInt("highscore0", 77);
    scores.Save();
    EXPECT_EQ(Store().GetInt("highscore0"), 5);
    EXPECT_EQ(Store().GetInt("highscore1"), 2);

    Zandor::inte untouched(2, "highscore");
    Store().SetInt("highscore1", 41);
    untouched.Save();
    EXPECT_EQ(Store().GetInt("highscore1"), 41) << "an element never read keeps its stored value";
    // Index 5 is past the two elements, so it must give 0 without touching the list.
    EXPECT_EQ(untouched.Value(5), 0) << "a song outside the shop reads 0";
}

TEST_F(Progress, SaveNumbersAreSaveIdMinusSongCount) {
    struct Case {
        std::vector<int> saveIDs;
        std::vector<std::string> keys;
    };
    // With three songs, save ids 12, 5 and 9 give 9, 2 and 6. With two songs, ids 0 and 1 give -2
    // and -1, and negative numbers are kept in the key as they are.
    for (const Case& c : {Case{{2, 3}, {"songPlayed0", "songPlayed1"}},
                          Case{{12, 5, 9}, {"songPlayed9", "songPlayed2", "songPlayed6"}},
                          Case{{0, 1}, {"songPlayed-2", "songPlayed-1"}}}) {
        // One test runs several launches, so the engine is reset and the services installed again
        // before the next song list starts.
        engine::FrameLoop::Reset();
        game::ServiceSetup::InstallForTests();
        std::vector<game::Song> songs;
        for (int id : c.saveIDs) songs.push_back(TestSong(fmt::format("s{}", id), 120, 10.0f, id));
        StartScene(std::move(songs));
        for (size_t i = 0; i < c.keys.size(); ++i) M().songsPlayed.values[i] = 1;
        M().Save();
        // The default -7 differs from the saved 1, so a missing key fails here.
        for (const auto& key : c.keys) EXPECT_EQ(Store().GetInt(key, -7), 1) << key;
    }
}

TEST(Zandor, LerpAndBackPeaksHalfway) {
    EXPECT_FLOAT_EQ(Zandor::Math::LerpAndBack(1.0f, 3.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Zandor::Math::LerpAndBack(1.0f, 3.0f, 0.5f), 3.0f);
    EXPECT_NEAR(Zandor::Math::LerpAndBack(1.0f, 3.0f, 1.0f), 1.0f, 1e-6f);
    // A quarter of the way in is half the way up: 1 + (3 − 1) · 0.5 = 2.
    EXPECT_NEAR(Zandor::Math::LerpAndBack(1.0f, 3.0f, 0.25f), 2.0f, 1e-6f);
}
