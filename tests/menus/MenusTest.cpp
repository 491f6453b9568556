// The shops, the song screen's pages and layout, and the options on memory services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/GameFixture.h"
#include "engine/app/Automation.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/FontCatalog.h"
#include "engine/ui/Font.h"
#include "engine/ui/Mask.h"
#include "engine/ui/UiSystem.h"
#include "game/core/Menu.h"
#include "game/ui/SequenceAnimator.h"
#include "game/ui/StaticMask.h"
#include "game/ui/MainMenu.h"
#include "game/menus/BallsBuyersMover.h"
#include "game/menus/BallsMenu.h"
#include "game/menus/BuyersMenu.h"
#include "game/menus/MusicSelection.h"
#include "game/menus/OptionsMenu.h"
#include "game/menus/SongCover.h"
#include "game/menus/YouSure.h"
#include "game/core/MusicShop.h"
#include "game/core/RunScreens.h"
#include "game/core/SongReadiness.h"
#include "game/scene/MenusScene.h"
#include "game/scene/ScreensScene.h"

namespace {

using game::PossibleTypes;

// Run screens that record what the menus ask of them.
class RecordingScreens : public engine::ComponentT<RecordingScreens>, public game::RunScreens {
    BEATROLL_COMPONENT(RecordingScreens)
    bool shown = false;
    int closes = 0;
    std::vector<std::string> opened;
    void OpenWorldScreen(const std::string& songName) override { opened.push_back(songName); }
    bool InWorldScreen() const override { return shown; }
    void CloseCharactersPanel() override { ++closes; }
};

class MenusTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::Screen::Set(1080, 1920);
    }
    // The game scene with the menus, on songs of these categories.
    void StartMenus(std::vector<PossibleTypes> cats = {PossibleTypes::Pop, PossibleTypes::EDM}) {
        std::vector<game::Song> songs;
        for (size_t i = 0; i < cats.size(); ++i) {
            songs.push_back(gametest::TestSong("song" + std::to_string(i), 120, 60.0f, 100 + static_cast<int>(i)));
            songs.back().category = cats[i];
        }
        game::GameScene::SetSongs(songs);
        game::GameScene::BuildObjects();
        Frames(2);
    }
    static game::MusicSelection& MS() { return *game::MusicSelection::instance; }
    static game::BallsMenu& Balls() { return *game::BallsMenu::instance; }
    static game::BuyersMenu& Buyers() { return *game::BallsBuyersMover::instance->buyCoinsMenu->GetComponent<game::BuyersMenu>(); }
    static game::YouSure& Dialog() { return *game::YouSure::instance; }
    static bool Shown(const engine::Handle<engine::GameObject>& h) { return h && h->activeSelf(); }
};

const std::vector<PossibleTypes> sixSongs{PossibleTypes::Pop, PossibleTypes::EDM, PossibleTypes::Pop,
                                          PossibleTypes::Pop, PossibleTypes::EDM, PossibleTypes::EDM};

TEST_F(MenusTest, IndexMapsGiveEverySongTwoEntries) {
    StartMenus(sixSongs);
    ASSERT_EQ(MS().songFields.size(), 12u);
    EXPECT_EQ(MS().numberOfSongsInCat, (std::vector<int>{6, 3, 3}));
    struct Case { int song, pageZero, category; } cases[] = {{3, 3, 8}, {4, 4, 10}, {0, 0, 6}, {1, 1, 9}};
    for (const Case& c : cases) {
        MS().currItem = c.song;
        EXPECT_EQ(MS().OtherIndex(), c.category) << "song " << c.song;
        EXPECT_EQ(MS().songFields[static_cast<size_t>(c.pageZero)]->nameText->text, "song" + std::to_string(c.song));
        EXPECT_EQ(MS().songFields[static_cast<size_t>(c.category)]->nameText->text, "song" + std::to_string(c.song));
    }
}

// The player's own songs are free whatever their place in the list, and have a page and a tab
// of their own after the two categories.
TEST_F(MenusTest, OwnMusicIsFreeOnAPageOfItsOwn) {
    std::vector<game::Song> songs;
    const std::vector<PossibleTypes> cats{PossibleTypes::Pop, PossibleTypes::EDM, PossibleTypes::Pop,
                                          PossibleTypes::Yours, PossibleTypes::EDM, PossibleTypes::Yours};
    for (size_t i = 0; i < cats.size(); ++i) {
        songs.push_back(gametest::TestSong("song" + std::to_string(i), 120, 60.0f, 100 + static_cast<int>(i)));
        songs.back().category = cats[i];
        songs.back().own = cats[i] == PossibleTypes::Yours;
    }
    game::GameScene::SetSongs(songs);
    game::GameScene::BuildObjects();
    Frames(2);
    EXPECT_EQ(MS().selectionTypeNames, (std::vector<std::string>{"All", "Pop", "EDM", "Yours"}));
    EXPECT_EQ(MS().numberOfSongsInCat, (std::vector<int>{6, 2, 2, 2}));
    EXPECT_EQ(MS().categoryButtons.size(), 4u);
    const bool bought[] = {true, true, false, true, false, true};
    for (size_t s = 0; s < cats.size(); ++s) {
        EXPECT_EQ(MS().allItems[s].bought, bought[s]) << s;
        EXPECT_EQ(Shown(MS().costs[s]), !bought[s]) << s;
    }
    MS().currItem = 5;
    EXPECT_EQ(MS().OtherIndex(), 6 + 2 + 2 + 1);
    EXPECT_EQ(MS().songFields[11]->nameText->text, "song5");
}

// Imports still being prepared hold their places: nothing of theirs is read or saved under their
// stand-in save id; one that joins shows its song and reads its own progress; one that goes takes
// its entries away (those under them move up) and leaves every other song's index and progress.
TEST_F(MenusTest, ImportJoiningOrGoingKeepsEveryOtherSongsPlaceAndProgress) {
    std::vector<game::Song> songs;
    const std::vector<PossibleTypes> cats{PossibleTypes::Pop, PossibleTypes::EDM, PossibleTypes::Pop,
                                          PossibleTypes::Yours, PossibleTypes::Yours, PossibleTypes::Yours};
    for (size_t i = 0; i < cats.size(); ++i) {
        songs.push_back(gametest::TestSong("song" + std::to_string(i), 120, 60.0f, 100 + static_cast<int>(i)));
        songs.back().category = cats[i];
        if (i < 3) continue;
        songs.back().own = true;
        songs.back().song = nullptr;
        songs.back().saveID = game::MusicShop::pendingSaveID;
    }
    const int n = static_cast<int>(songs.size());
    Store().SetInt("highscore" + std::to_string(101 - n), 42);
    Store().SetInt("highscore" + std::to_string(5000 - n), 77);
    Store().SetInt("songEnded" + std::to_string(5000 - n), 1);
    Store().SetInt("music", 5);
    game::GameScene::SetSongs(songs);
    game::GameScene::BuildObjects();
    for (int s = 3; s < n; ++s) game::SongReadiness::Set(s, false, 0.0f);
    Frames(2);
    auto noStandInKey = [&] {
        const nlohmann::json all = Store().Snapshot();
        for (auto it = all.begin(); it != all.end(); ++it)
            EXPECT_EQ(it.key().find(std::to_string(game::MusicShop::pendingSaveID)), std::string::npos) << it.key();
    };
    EXPECT_EQ(MS().currItem, 5);
    EXPECT_EQ(M().highscores.Value(4), 0);
    EXPECT_FALSE(M().SongEnded(4));
    M().Save();
    noStandInKey();

    game::Song mine = gametest::TestSong("Mine", 128, 60.0f, 5000);
    mine.category = PossibleTypes::Yours;
    mine.own = true;
    game::SongReadiness::Set(4, true, 1.0f);
    MS().JoinSong(4, mine);
    EXPECT_EQ(MS().ItemSaveID(4), 5000);
    EXPECT_EQ(M().highscores.Value(4), 77);
    EXPECT_TRUE(M().SongEnded(4));
    EXPECT_EQ(M().highscores.Value(1), 42);
    EXPECT_EQ(MS().songFields[4]->nameText->text, "Mine");
    EXPECT_TRUE(MS().songFields[4]->tick->gameObject()->activeSelf());

    // Page 0 holds all six songs (fields 0 … 5), the Yours page (fields 9, 10, 11) the imports.
    const float spacing = MS().entrySpacing;
    const float before4 = MS().songFields[4]->transform()->localPosition().y;
    const float before10 = MS().songFields[10]->transform()->localPosition().y;
    game::SongReadiness::Drop(3);
    MS().DropSong(3);
    EXPECT_FALSE(MS().songFields[3]->gameObject()->activeSelf());
    EXPECT_FALSE(MS().songFields[9]->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(MS().songFields[4]->transform()->localPosition().y, before4 + spacing);
    EXPECT_FLOAT_EQ(MS().songFields[10]->transform()->localPosition().y, before10 + spacing);
    EXPECT_EQ(MS().numberOfSongsInCat, (std::vector<int>{5, 2, 1, 2}));
    EXPECT_EQ(MS().currItem, 5);
    // The current song goes: the first song takes its place.
    game::SongReadiness::Drop(5);
    MS().DropSong(5);
    EXPECT_EQ(MS().currItem, 0);
    EXPECT_TRUE(game::SongReadiness::AllReady());
    M().Save();
    noStandInKey();
    EXPECT_EQ(Store().GetInt("highscore" + std::to_string(5000 - n), -1), 77);
    EXPECT_EQ(Store().GetInt("highscore" + std::to_string(101 - n), -1), 42);
    EXPECT_EQ(Store().GetInt("music5000", -1), 1);
}

// The current song is kept by its save id beside its index: a list that changed between launches
// (a file of the player's gone from ahead of it) starts on the same song; without the id, or with
// one no song has, the stored index holds.
TEST_F(MenusTest, CurrentSongFollowsItsSaveIDWhenTheListMoves) {
    struct Case {
        int storedIndex;
        int storedID;  // -1: none stored
        int current;
    };
    for (const Case& c : {Case{1, 104, 4}, Case{5, 103, 3}, Case{2, -1, 2}, Case{3, 999, 3}}) {
        SCOPED_TRACE(c.storedID);
        TearDown();
        SetUp();
        Store().SetInt("music", c.storedIndex);
        if (c.storedID >= 0) Store().SetInt(game::MusicSelection::currentIDKey, c.storedID);
        StartMenus(sixSongs);
        EXPECT_EQ(MS().currItem, c.current);
        M().Save();
        EXPECT_EQ(Store().GetInt(game::MusicSelection::currentIDKey, -1), 100 + c.current);
        EXPECT_EQ(Store().GetInt("music", -1), c.current);
    }
}

// The options panel says where the player's music is read from.
TEST_F(MenusTest, OptionsShowTheMusicFolder) {
    game::MenusScene::musicFolder = "/somewhere/beatroll/music";
    StartMenus();
    game::MenusScene::musicFolder.clear();
    std::vector<engine::Text*> texts;
    game::OptionsMenu::instance->gameObject()->GetComponentsInChildren(texts, true);
    const bool shown = std::any_of(texts.begin(), texts.end(), [](engine::Text* t) { return t->text == "/somewhere/beatroll/music"; });
    EXPECT_TRUE(shown);
}

TEST_F(MenusTest, FreshInstallOwnsTwoSongsAndTheFirstBall) {
    StartMenus(sixSongs);
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(MS().allItems[static_cast<size_t>(s)].bought, s < 2) << s;
        EXPECT_EQ(Shown(MS().costs[static_cast<size_t>(s)]), s >= 2) << s;
    }
    EXPECT_EQ(MS().costs[2]->GetComponentInChildren<engine::Text>(true)->text, "Ad<sprite=2>");
    EXPECT_TRUE(MS().songFields[0]->tick->gameObject()->activeSelf());
    EXPECT_EQ(MS().currItem, 0);
    EXPECT_EQ(MS().currPage, 0);
    for (int b = 0; b < game::BallsMenu::itemCount; ++b) EXPECT_EQ(Balls().allItems[static_cast<size_t>(b)].bought, b == 0) << b;
    EXPECT_EQ(Balls().currItem, 0);
    EXPECT_EQ(Balls().costs[1]->GetComponentInChildren<engine::Text>(true)->text, "40<sprite=0>");
    EXPECT_EQ(Balls().costs[12]->GetComponentInChildren<engine::Text>(true)->text, "50<sprite=1>");
}

TEST_F(MenusTest, BallPriceTable) {
    struct Case { int item, cost, currency; } cases[] = {{0, 0, 0}, {1, 40, 0}, {4, 40, 0}, {5, 200, 0}, {9, 200, 0}, {10, 50, 1}, {14, 50, 1}};
    for (const Case& c : cases) {
        int cost = -1;
        game::Currency currency = game::Currency::ad;
        game::BallsMenu::PriceOf(c.item, cost, currency);
        EXPECT_EQ(cost, c.cost) << c.item;
        EXPECT_EQ(static_cast<int>(currency), c.currency) << c.item;
    }
}

TEST_F(MenusTest, BuyingBallTwelveWithGemsDressesItAndKeepsThePanelOpen) {
    StartMenus();
    auto* screens = engine::GameObject::Create("Screens")->AddComponent<RecordingScreens>();
    Balls().screens = screens;
    const int& closes = screens->closes;
    game::BallsBuyersMover::instance->Move(1);
    Frames(30);
    M().gems = 60;
    Balls().SelectItem(12);
    EXPECT_TRUE(Dialog().gameObject()->activeSelf());
    EXPECT_EQ(Dialog().question->text, "Unlock Ball?");
    EXPECT_EQ(Dialog().yesText->text, "50<sprite=1>");
    Dialog().PerformPayment(0);
    EXPECT_EQ(M().gems, 10);
    EXPECT_TRUE(Balls().allItems[12].bought);
    EXPECT_EQ(Balls().currItem, 12);
    EXPECT_FALSE(Shown(Balls().costs[12]));
    EXPECT_TRUE(Balls().gameObject()->activeSelf());
    EXPECT_EQ(closes, 0);
    // A second tap on yes during the dialog's way out pays nothing more.
    EXPECT_FALSE(Dialog().yes->canClick);
    // Choosing an owned ball closes the panel.
    Balls().SelectItem(0);
    EXPECT_EQ(closes, 1);
    M().Save();
    EXPECT_EQ(Store().GetInt("character", -1), 0);
    EXPECT_EQ(Store().GetInt("character12", -1), 1);
    EXPECT_EQ(Store().GetInt("character11", -1), 0);
}

TEST_F(MenusTest, ClosingAShopOrTheOptionsWithoutTheRunScreensPutsThePanelAway) {
    StartMenus();
    game::BallsBuyersMover::instance->Move(1);
    Frames(30);
    ASSERT_EQ(game::BallsBuyersMover::instance->position, 1);
    game::MenusScene::closeButtons.balls->task(0);
    EXPECT_EQ(game::BallsBuyersMover::instance->position, 0);
    engine::GameObject* options = game::OptionsMenu::instance->gameObject();
    options->SetActive(true);
    game::MenusScene::closeButtons.options->task(0);
    EXPECT_FALSE(options->activeSelf());
}

TEST_F(MenusTest, TooFewGemsShowsTheNoticeAndNoDialog) {
    StartMenus();
    M().gems = 49;
    Balls().SelectItem(12);
    EXPECT_FALSE(Dialog().gameObject()->activeSelf());
    ASSERT_TRUE(Dialog().notEnough);
    EXPECT_TRUE(Dialog().notEnough->gameObject()->activeSelf());
    EXPECT_EQ(Dialog().notEnough->gameObject()->GetComponentInChildren<engine::Text>(true)->text, "Not Enough Gems");
    EXPECT_EQ(M().gems, 49);
    EXPECT_FALSE(Balls().allItems[12].bought);
    // With its animation (the shipped one), the notice hides itself, and every later tap that
    // cannot pay shows it again.
    std::string error;
    Dialog().notEnough->controller = engine::AnimatorController::Load(std::string(BEATROLL_SOURCE_ASSETS) + "/ui/menus/notice.json", error);
    ASSERT_TRUE(Dialog().notEnough->controller) << error;
    for (int tap = 0; tap < 2; ++tap) {
        Frames(150);
        EXPECT_FALSE(Dialog().notEnough->gameObject()->activeSelf()) << tap;
        Balls().SelectItem(12);
        Frames(10);
        EXPECT_TRUE(Dialog().notEnough->gameObject()->activeSelf()) << tap;
        EXPECT_NEAR(Dialog().notEnough->transform()->localScale().x, 1.0f, 0.1f) << tap;
    }
}

TEST_F(MenusTest, CoinPackAddsCoinsAndStaysForSale) {
    StartMenus();
    M().gems = 30;
    for (int round = 0; round < 2; ++round) {
        Buyers().SelectItem(1);
        EXPECT_EQ(Dialog().question->text, "Buy Coins?");
        Dialog().PerformPayment(0);
    }
    EXPECT_EQ(M().gems, 10);
    EXPECT_EQ(M().coins, 2 * game::MenusScene::coinAmounts[1]);
    for (size_t i = 0; i < Buyers().allItems.size(); ++i) {
        EXPECT_FALSE(Buyers().allItems[i].bought);
        EXPECT_TRUE(Shown(Buyers().costs[i]));
    }
    M().Save();
    EXPECT_FALSE(Store().HasKey("currency"));
    EXPECT_FALSE(Store().HasKey("currency0"));
}

TEST_F(MenusTest, ConsumablesAreNeverOwnedWhateverTheStoreHolds) {
    Store().SetInt("currency0", 1);
    StartMenus();
    for (size_t i = 0; i < Buyers().allItems.size(); ++i) {
        EXPECT_TRUE(Buyers().allItems[i].consumable) << i;
        EXPECT_FALSE(Buyers().allItems[i].bought) << i;
        EXPECT_TRUE(Shown(Buyers().costs[i])) << i;
    }
}

TEST_F(MenusTest, AdUnlockMakesTheSongCurrentAndKeepsTheMenu) {
    StartMenus(sixSongs);
    M().rewardedAd = [](std::function<void()> apply) { apply(); };
    MS().SelectItem(3);
    EXPECT_EQ(Dialog().question->text, "Unlock Song?");
    EXPECT_EQ(Dialog().yesText->text, "Watch Ad");
    Dialog().PerformPayment(0);
    EXPECT_EQ(MS().currItem, 3);
    EXPECT_TRUE(MS().allItems[3].bought);
    EXPECT_FALSE(Shown(MS().costs[3]));
    EXPECT_FALSE(Shown(MS().costs[8]));
    EXPECT_TRUE(MS().songFields[8]->tick->gameObject()->activeSelf());
    EXPECT_TRUE(MS().canSelect);
    EXPECT_FALSE(MS().menuIsFadingOut);
    EXPECT_TRUE(MS().newCoverComing);
    M().Save();
    EXPECT_EQ(Store().GetInt("music102", -1), 0);
    EXPECT_EQ(Store().GetInt("music103", -1), 1);
    EXPECT_EQ(Store().GetInt("music", -1), 3);
}

TEST_F(MenusTest, TabSwitchShowsThePagesBetweenThenOnlyTheNewOne) {
    StartMenus(sixSongs);
    auto active = [](int p) { return MS().songFieldHolders[static_cast<size_t>(p)]->gameObject()->activeSelf(); };
    EXPECT_TRUE(active(0));
    EXPECT_FALSE(active(1));
    MS().SelectCategory(2);
    EXPECT_TRUE(active(1));
    EXPECT_TRUE(active(2));
    Frames(30);
    EXPECT_FALSE(active(0));
    EXPECT_FALSE(active(1));
    EXPECT_TRUE(active(2));
    EXPECT_EQ(MS().lastIndex, 2);
    EXPECT_FALSE(MS().isMoving);
}

TEST_F(MenusTest, TabUnderlinesStandUnderTheirTitles) {
    StartMenus(sixSongs);
    const auto& x = MS().whiteBarPointsX;
    const auto& w = MS().whiteBarWidths;
    ASSERT_EQ(x.size(), 3u);
    MS().typeText->text = "      ";
    const float gap = MS().typeText->preferredWidth();
    ASSERT_GT(gap, 0.0f);
    // Titles stand six spaces apart, so neighbouring underlines are half of each title plus the gap apart.
    for (size_t n = 1; n < x.size(); ++n) EXPECT_NEAR(x[n] - x[n - 1], w[n - 1] / 2 + gap + w[n] / 2, 1e-3) << n;
    EXPECT_NEAR(x.front() + x.back(), w.front() / 2 - w.back() / 2, 0.5);  // the strip is centred
}

TEST_F(MenusTest, TabsDoNothingOnTheWorldScreen) {
    StartMenus(sixSongs);
    auto* screens = engine::GameObject::Create("Screens")->AddComponent<RecordingScreens>();
    screens->shown = true;
    MS().screens = screens;
    MS().SelectCategory(1);
    EXPECT_EQ(MS().currPage, 0);
    EXPECT_FALSE(MS().isMoving);
}

TEST_F(MenusTest, HeaderSticksAtItsBorderAndLetsGoBelowIt) {
    StartMenus(sixSongs);
    MS().scrollRect->SetEnabled(false);
    engine::RectTransform* content = MS().scrollContainer.Get();
    engine::Transform* usual = MS().line->parent();
    content->SetLocalPosition({0, MS().currYBorder, 0});
    Frames(1);
    EXPECT_TRUE(MS().overBorder);
    EXPECT_EQ(MS().line->parent(), MS().canvas->transform());
    EXPECT_NEAR(MS().line->localPosition().y, MS().linePositionInBorder.y, 1e-3);
    content->SetLocalPosition({0, MS().currYBorder - 1.0f, 0});
    Frames(1);
    EXPECT_FALSE(MS().overBorder);
    EXPECT_EQ(MS().line->parent(), usual);
    EXPECT_NEAR(MS().line->localPosition().y, MS().linePositionWithoutBorder.y, 1e-3);
}

TEST_F(MenusTest, PageHeightsAndRestPositions) {
    engine::Screen::Set(900, 1600);
    auto* ms = engine::GameObject::Create("Layout")->AddComponent<game::MusicSelection>();
    ms->lowestPosition = {{0, -630}, {0, -1890}};
    ms->OnScreenResized();
    EXPECT_FLOAT_EQ(ms->vaSize.y, 1600);
    EXPECT_EQ(ms->scrollContainerHeights, (std::vector<float>{1600, 2690}));
    EXPECT_EQ(ms->topYs, (std::vector<float>{0, -545}));
}

TEST_F(MenusTest, ThreeEntriesReachDownToMinus630) {
    StartMenus({PossibleTypes::Pop, PossibleTypes::Pop, PossibleTypes::Pop, PossibleTypes::EDM});
    EXPECT_FLOAT_EQ(MS().lowestPosition[1].y, -630);
    EXPECT_FLOAT_EQ(MS().lowestPosition[2].y, -270);
    EXPECT_EQ(MS().holderPointsX, (std::vector<float>{800, 0, -800}));
}

TEST_F(MenusTest, WideScreensMoveTheHeaderOnce) {
    StartMenus();
    const float line = MS().line->localPosition().y, entry = MS().songFields[0]->transform()->localPosition().y;
    engine::Screen::Set(1080, 2340);  // 2.17: no moves
    MS().OnScreenResized();
    EXPECT_FLOAT_EQ(MS().line->localPosition().y, line);
    engine::Screen::Set(1536, 2048);  // 1.33
    MS().OnScreenResized();
    MS().OnScreenResized();  // a second resize event does not move again
    EXPECT_FLOAT_EQ(MS().line->localPosition().y, line - 80);
    EXPECT_FLOAT_EQ(MS().linePositionWithoutBorder.y, line - 80);
    EXPECT_FLOAT_EQ(MS().songFields[0]->transform()->localPosition().y, entry - 80);
    engine::Screen::Set(1080, 2340);
    MS().OnScreenResized();
    EXPECT_FLOAT_EQ(MS().line->localPosition().y, line);
}

TEST_F(MenusTest, VolumesStartAtTheirDefaultsAndSaveOnlyOnSave) {
    StartMenus();
    game::OptionsMenu& o = *game::OptionsMenu::instance;
    EXPECT_FLOAT_EQ(o.soundSlider->value(), 0.8f);
    EXPECT_FLOAT_EQ(o.musicSlider->value(), 0.6f);
    EXPECT_NEAR(A().MusicVolume(), 0.348f, 1e-4);
    EXPECT_FALSE(o.gameObject()->activeSelf());
    o.musicSlider->SetValue(0.5f);
    EXPECT_NEAR(A().MusicVolume(), 0.29f, 1e-4);
    EXPECT_FALSE(Store().HasKey("musicVolume"));
    M().Save();
    EXPECT_FLOAT_EQ(Store().GetFloat("musicVolume"), 0.5f);
    EXPECT_FLOAT_EQ(Store().GetFloat("soundVolume"), 0.8f);
}

TEST_F(MenusTest, OwnedItemsSurviveARestart) {
    StartMenus(sixSongs);
    M().rewardedAd = [](std::function<void()> apply) { apply(); };
    MS().SelectItem(4);
    Dialog().PerformPayment(0);
    M().coins = 100;
    Balls().SelectItem(2);
    Dialog().PerformPayment(0);
    M().Save();
    engine::FrameLoop::Reset();  // the store stays: a new launch on the same data
    StartMenus(sixSongs);
    EXPECT_EQ(MS().currItem, 4);
    EXPECT_TRUE(MS().allItems[4].bought);
    EXPECT_FALSE(Shown(MS().costs[10]));
    EXPECT_EQ(Balls().currItem, 2);
    EXPECT_TRUE(Balls().allItems[2].bought);
    EXPECT_EQ(M().coins, 60);
}

TEST_F(MenusTest, StoreStateShowsWhatTheNextSaveWrites) {
    StartMenus(sixSongs);
    M().rewardedAd = [](std::function<void()> apply) { apply(); };
    MS().SelectItem(3);
    Dialog().PerformPayment(0);
    // The ad's unlock is saved as it lands; what changes after it waits for the next save.
    EXPECT_EQ(Store().GetInt("music103"), 1);
    const int savedCoins = Store().GetInt("coins", -1);
    ASSERT_NE(savedCoins, 77);
    M().coins = 77;
    game::OptionsMenu::instance->musicSlider->SetValue(0.5f);
    auto read = [](const std::string& path) { return engine::Automation::Read(path).value_or(nlohmann::json()); };
    EXPECT_EQ(read("store.music"), 3);
    EXPECT_EQ(read("store.music103"), 1);
    EXPECT_EQ(read("store.coins"), 77);
    EXPECT_EQ(read("store.character"), 0);
    EXPECT_NEAR(read("store.musicVolume").get<double>(), 0.5, 1e-6);
    // Looking does not save: the real store still holds what the unlock saved.
    EXPECT_EQ(Store().GetInt("coins", -1), savedCoins);
    EXPECT_NE(Store().GetFloat("musicVolume", -1.0f), 0.5f);
}

TEST_F(MenusTest, TapPromptIsDrawnUnderTheShopAndOptionsPanels) {
    StartMenus();
    game::Menu* screens = game::ScreensScene::BuildObjects();
    ASSERT_TRUE(screens && screens->tapToStart);
    auto order = [](engine::GameObject* go) { return go->GetComponentInParent<engine::Canvas>(true)->sortingOrder; };
    const int prompt = order(screens->tapToStart.Target()->gameObject());
    EXPECT_LT(prompt, order(Balls().gameObject()));
    EXPECT_LT(prompt, order(Buyers().gameObject()));
    EXPECT_LT(prompt, order(game::OptionsMenu::instance->gameObject()));
}

// The white score and song name stand over the sky, pale in the desert, snow and candy worlds:
// each has an outline at least 4 units wide at the 1080 reference, 4.5:1 against the fill.
TEST_F(MenusTest, WhiteTextOverTheSkyIsOutlined) {
    StartMenus();
    game::Menu* screens = game::ScreensScene::BuildObjects();
    ASSERT_TRUE(screens && screens->songNameText && screens->score);
    auto luminance = [](glm::vec4 c) {
        auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
        return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
    };
    engine::Text* score = screens->score->gameObject()->GetComponentInChildren<engine::Text>(true);
    for (engine::Text* t : {screens->songNameText.Get(), score}) {
        ASSERT_TRUE(t);
        const float fill = luminance(t->color), line = luminance(t->outlineColor);
        EXPECT_GE(t->outlineWidth, 4.0f) << t->gameObject()->name;
        EXPECT_GE((std::max(fill, line) + 0.05f) / (std::min(fill, line) + 0.05f), 4.5f) << t->gameObject()->name;
        EXPECT_EQ(t->outlineColor.a, 1.0f) << t->gameObject()->name;
    }
}

// The header sticks where it stands: at its threshold the stuck header is where the scrolled
// one was, on the reference phone and on a taller one whose list hangs from the top.
TEST_F(MenusTest, HeaderSticksWithoutAJumpOnEveryPhone) {
    for (glm::ivec2 screen : {glm::ivec2(1080, 1920), glm::ivec2(1080, 2340)}) {
        engine::Screen::Set(screen.x, screen.y);
        StartMenus(std::vector<PossibleTypes>(14, PossibleTypes::Pop));
        MS().scrollRect->SetEnabled(false);
        engine::RectTransform* content = MS().scrollContainer.Get();
        content->SetLocalPosition({0, MS().currYBorder - 0.5f, 0});
        Frames(1);
        ASSERT_FALSE(MS().overBorder) << screen.y;
        const float before = MS().line->ScreenRect().min.y;
        content->SetLocalPosition({0, MS().currYBorder, 0});
        Frames(1);
        ASSERT_TRUE(MS().overBorder) << screen.y;
        EXPECT_NEAR(MS().line->ScreenRect().min.y, before, 2.0f) << screen.y;
        // The list can scroll that far: its content is at least as long as the way up.
        EXPECT_GE(MS().scrollContainerHeights[0] - MS().vaSize.y, MS().currYBorder - MS().topYs[0]) << screen.y;
        engine::FrameLoop::Reset();
        game::ServiceSetup::InstallForTests();
    }
}

// While the header is stuck the mask clips the entries under it and stays put on screen as
// the list scrolls; the entries keep moving with the list.
TEST_F(MenusTest, StaticMaskStaysStillWhileTheListScrolls) {
    StartMenus(std::vector<PossibleTypes>(14, PossibleTypes::Pop));
    MS().scrollRect->SetEnabled(false);
    game::StaticMask* mask = game::StaticMask::instance;
    ASSERT_NE(mask, nullptr);
    engine::RectTransform* content = MS().scrollContainer.Get();
    auto* own = dynamic_cast<engine::RectTransform*>(mask->transform());
    EXPECT_FALSE(mask->mask->enabled());
    content->SetLocalPosition({0, MS().currYBorder + 10, 0});
    Frames(1);
    ASSERT_TRUE(MS().overBorder);
    EXPECT_TRUE(mask->mask->enabled());
    const engine::UiRect rect = own->ScreenRect();
    const float entry = MS().songFields[3]->transform()->position().y;
    // The mask's top edge is the text section's height under the screen's top.
    const float scale = MS().canvas->scaleFactor();
    EXPECT_NEAR(static_cast<float>(engine::Screen::height) - std::max(rect.min.y, rect.max.y), mask->textSectionHeight * scale, 2.0f);
    content->SetLocalPosition({0, MS().currYBorder + 210, 0});
    Frames(1);
    const engine::UiRect after = own->ScreenRect();
    EXPECT_NEAR(after.min.y, rect.min.y, 1e-2);
    EXPECT_NEAR(after.max.y, rect.max.y, 1e-2);
    EXPECT_NEAR(std::fabs(MS().songFields[3]->transform()->position().y - entry), 200.0f * scale, 1.0f);
    content->SetLocalPosition({0, MS().topYs[0], 0});
    Frames(1);
    EXPECT_FALSE(mask->mask->enabled());
}

// Scrolled far enough to stick, the header stands wholly below the floating balances, and so
// does the mask's top edge that clips the entries, level with the header's lower edge, on every
// phone shape.
TEST_F(MenusTest, StuckHeaderAndClippedEntriesStayBelowTheBalances) {
    for (glm::ivec2 screen : {glm::ivec2(1080, 1920), glm::ivec2(1080, 2340), glm::ivec2(1440, 2560)}) {
        engine::Screen::Set(screen.x, screen.y);
        StartMenus(std::vector<PossibleTypes>(14, PossibleTypes::Pop));
        MS().scrollRect->SetEnabled(false);
        // The lowest edge of the balance pills, in pixels up from the screen's bottom.
        float balancesBottom = static_cast<float>(screen.y);
        for (const auto& o : engine::SceneManager::Active()->Objects())
            if (o && (o->name == "Coins" || o->name == "Gems"))
                if (auto* r = dynamic_cast<engine::RectTransform*>(o->transform()))
                    balancesBottom = std::min(balancesBottom, std::min(r->ScreenRect().min.y, r->ScreenRect().max.y));
        ASSERT_LT(balancesBottom, static_cast<float>(screen.y)) << screen.y;
        engine::RectTransform* content = MS().scrollContainer.Get();
        auto* maskRect = dynamic_cast<engine::RectTransform*>(game::StaticMask::instance->transform());
        for (float past : {0.0f, 300.0f, 900.0f}) {
            content->SetLocalPosition({0, MS().currYBorder + past, 0});
            Frames(1);
            ASSERT_TRUE(MS().overBorder) << screen.y;
            const engine::UiRect line = MS().line->ScreenRect();
            EXPECT_LE(std::max(line.min.y, line.max.y), balancesBottom) << screen.y << " past " << past;
            const engine::UiRect mask = maskRect->ScreenRect();
            EXPECT_LE(std::max(mask.min.y, mask.max.y), balancesBottom) << screen.y << " past " << past;
            // Nor does an entry show through the header: the mask's top is the header's lower edge.
            EXPECT_NEAR(std::max(mask.min.y, mask.max.y), std::min(line.min.y, line.max.y), 1.0f) << screen.y << " past " << past;
        }
        engine::FrameLoop::Reset();
        game::ServiceSetup::InstallForTests();
    }
}

// What of an object's subtree is drawn: each active, enabled graphic with some alpha left
// after the groups above it (from `alpha` on) and with text if it is a text, as the part of its
// screen rect no mask above it clips away.
void DrawnParts(engine::GameObject* go, float alpha, std::optional<engine::UiRect> clip,
                std::vector<std::pair<std::string, engine::UiRect>>& out) {
    if (!go->activeInHierarchy()) return;
    if (auto* group = go->GetComponent<engine::CanvasGroup>(); group && group->enabled()) alpha *= group->alpha;
    auto* rt = dynamic_cast<engine::RectTransform*>(go->transform());
    if (!rt) return;
    engine::UiRect r = rt->ScreenRect();
    r = {glm::min(r.min, r.max), glm::max(r.min, r.max)};
    if (clip) r = {glm::max(r.min, clip->min), glm::min(r.max, clip->max)};
    for (const auto& c : go->Components()) {
        auto* g = dynamic_cast<engine::Graphic*>(c.get());
        if (!g || !g->enabled() || g->color.a * alpha <= 0.01f) continue;
        if (auto* t = dynamic_cast<engine::Text*>(g); t && t->text.empty()) continue;
        if (auto* m = go->GetComponent<engine::Mask>(); m && m->enabled() && !m->showMaskGraphic) continue;
        if (r.max.x > r.min.x && r.max.y > r.min.y) out.emplace_back(go->name, r);
    }
    if (auto* m = go->GetComponent<engine::Mask>(); m && m->enabled()) clip = r;
    for (engine::Transform* child : go->transform()->Children()) DrawnParts(child->gameObject(), alpha, clip, out);
}

// Scrolled up from its rest to past the point where the header sticks, the song list draws
// nothing in the floating balances' band: the cover, the song's name and PLAY have faded out
// before they come beside the pills (and PLAY takes no press then), the header sticks below
// the band and the entries are clipped under it. A short list scrolls far enough for its
// header to stick as a long one does. Tall and short phones and a landscape window's screen.
TEST_F(MenusTest, NothingScrolledIsDrawnInTheBalancesBand) {
    const std::vector<PossibleTypes> shortList{PossibleTypes::Pop, PossibleTypes::EDM, PossibleTypes::Pop};
    for (glm::ivec2 screen : {glm::ivec2(1080, 1920), glm::ivec2(1080, 2340), glm::ivec2(1440, 2560), glm::ivec2(540, 720)}) {
        for (const auto* songs : {&shortList, &sixSongs}) {
            const std::string what = std::to_string(screen.x) + "x" + std::to_string(screen.y) + ", " +
                                     std::to_string(songs->size()) + " songs";
            engine::Screen::Set(screen.x, screen.y);
            std::vector<PossibleTypes> list = *songs;
            if (songs == &sixSongs) list.insert(list.end(), sixSongs.begin(), sixSongs.end());
            StartMenus(list);
            float balancesBottom = static_cast<float>(screen.y);
            for (const auto& o : engine::SceneManager::Active()->Objects())
                if (o && (o->name == "Coins" || o->name == "Gems"))
                    if (auto* r = dynamic_cast<engine::RectTransform*>(o->transform()))
                        balancesBottom = std::min(balancesBottom, std::min(r->ScreenRect().min.y, r->ScreenRect().max.y));
            ASSERT_LT(balancesBottom, static_cast<float>(screen.y)) << what;
            auto* playRect = dynamic_cast<engine::RectTransform*>(MS().bfsForStartingGame[0]->transform());
            auto pressedAtPlay = [&] {
                const engine::UiRect r = playRect->ScreenRect();
                engine::GameObject* hit = engine::UiSystem::RaycastTop(r.center());
                return hit && (hit == playRect->gameObject() || hit->transform()->parent() == playRect);
            };
            ASSERT_TRUE(pressedAtPlay()) << what << ": PLAY takes presses at rest";
            ASSERT_FALSE(MS().topParts.empty());
            float firstFade = 1e9f, lastFade = 0.0f;
            for (const auto& part : MS().topParts) {
                EXPECT_FLOAT_EQ(part.group->alpha, 1.0f) << what;
                firstFade = std::min(firstFade, part.fadeEnd);
                lastFade = std::max(lastFade, part.fadeEnd);
            }

            // The list's own scrolling reaches the point where the header sticks.
            MS().scrollRect->SetVerticalNormalizedPosition(0.0f);
            Frames(1);
            EXPECT_TRUE(MS().overBorder) << what << ": scrolled to its end, the header sticks";
            MS().scrollRect->SetEnabled(false);

            engine::RectTransform* content = MS().scrollContainer.Get();
            const float rest = MS().topYs[0];
            const float end = rest + MS().scrollContainerHeights[0] - MS().vaSize.y;
            for (float y : {rest + firstFade, rest + (firstFade + lastFade) / 2, rest + lastFade, MS().currYBorder - 1.0f,
                            MS().currYBorder, end}) {
                content->SetLocalPosition({0, y, 0});
                Frames(1);
                std::vector<std::pair<std::string, engine::UiRect>> drawn;
                DrawnParts(content->gameObject(), 1.0f, std::nullopt, drawn);
                if (MS().overBorder) DrawnParts(MS().line->gameObject(), 1.0f, std::nullopt, drawn);
                for (const auto& [name, r] : drawn)
                    EXPECT_LE(r.max.y, balancesBottom + 0.5f) << what << ": " << name << " drawn in the band, "
                                                              << y - rest << " scrolled";
                if (y >= rest + lastFade) {
                    EXPECT_FALSE(pressedAtPlay()) << what << ": PLAY faded out still takes presses, " << y - rest << " scrolled";
                }
            }
            engine::FrameLoop::Reset();
            game::ServiceSetup::InstallForTests();
        }
    }
}

// A song of the player's own tagged with a note and a dash shows them in its entry and as the
// chosen song's title, not the "?" of a missing glyph.
TEST_F(MenusTest, TitlesWithNotesAndDashesDrawTheirGlyphs) {
    const std::string title = "\xe2\x99\xab \xe2\x80\x94 test";  // ♫ — test
    for (uint32_t cp : {0x266Bu, 0x2014u})
        if (engine::FontCatalog::FilesWithCodepoint(cp).empty()) GTEST_SKIP() << "no installed font has U+" << std::hex << cp;
    std::vector<game::Song> songs{gametest::TestSong(title, 120, 60.0f, 100), gametest::TestSong("song1", 120, 60.0f, 101)};
    songs[0].category = PossibleTypes::Yours;
    songs[0].own = true;
    game::GameScene::SetSongs(songs);
    game::GameScene::BuildObjects();
    Frames(2);
    const engine::GlyphInfo& question = engine::UiAtlas::Get().Glyph('?');
    engine::Text* entry = MS().songFields[0]->nameText.Get();
    ASSERT_EQ(entry->text, title);
    for (engine::Text* t : {entry, MS().songName.Get()}) {
        ASSERT_EQ(t->text, title);
        engine::UiDrawList list;
        t->Populate(list, -1);
        EXPECT_EQ(list.quads.size(), 6u) << "every glyph but the two spaces";
        for (const engine::UiQuad& q : list.quads) EXPECT_NE(q.uvMin, question.uvMin) << t->gameObject()->name;
    }
}

// Opening a shop slides the song screen aside, closing it slides it back and switches it on.
TEST_F(MenusTest, TheSongScreenSlidesAsideForAShop) {
    StartMenus(sixSongs);
    game::MainMenu* m = game::MainMenu::instance;
    ASSERT_NE(m, nullptr);
    game::Menu::moveMenus(3);
    Frames(40);
    EXPECT_FLOAT_EQ(m->transform()->localPosition().x, 800.0f);
    EXPECT_FALSE(MS().gameObject()->activeSelf());
    game::Menu::moveMenus(0);
    EXPECT_TRUE(MS().gameObject()->activeSelf());
    Frames(40);
    EXPECT_FLOAT_EQ(m->transform()->localPosition().x, 0.0f);
}

}  // namespace

// A world paid for (here by an ad) after the screen moved on to another world is owned, and the
// world shown keeps its own name and no start prompt; back on the world paid for, it shows as owned.
TEST_F(MenusTest, WorldPaidForWhileAnotherIsShownIsOwnedAndTheShownOneStays) {
    StartMenus(sixSongs);
    // Green Hills owned; a world for an ad and one for coins after it.
    M().maps.resize(5);
    for (size_t w = 0; w < M().maps.size(); ++w) M().maps[w].displayedName = "World " + std::to_string(w);
    M().maps[0].cost = 0;
    M().maps[3].cost = 1;
    M().maps[3].currency = game::Currency::ad;
    M().maps[4].cost = 600;
    M().maps[4].currency = game::Currency::coins;
    // The world screen's bar: the world's name over a text child.
    auto* screens = engine::GameObject::CreateWith<engine::RectTransform>("Screens");
    auto* nameObject = engine::GameObject::CreateWith<engine::RectTransform>("WorldName", screens->transform());
    auto* nameText = engine::GameObject::CreateWith<engine::RectTransform>("Text", nameObject->transform())->AddComponent<engine::Text>();
    auto* menu = screens->AddComponent<game::Menu>();
    menu->worldName = nameObject->AddComponent<engine::Animator>();
    menu->StartMe();
    std::function<void()> reward;
    M().rewardedAd = [&](std::function<void()> apply) { reward = std::move(apply); };
    M().currMap = 3;
    menu->CheckMapBought();
    M().RequestMapPurchase(0);
    ASSERT_TRUE(Dialog().gameObject()->activeSelf());
    Dialog().PerformPayment(0);
    ASSERT_TRUE(reward);
    // The screen moves to the next world before the reward lands.
    M().currMap = 4;
    menu->CheckMapBought();
    nameText->text = "";
    reward();
    EXPECT_TRUE(menu->mapBought[3]);
    EXPECT_FALSE(menu->mapBought[4]);
    EXPECT_EQ(M().currMap, 4);
    EXPECT_EQ(nameText->text, "") << "the shown world's bar does not get the other world's name";
    M().currMap = 3;
    menu->CheckMapBought();
    EXPECT_EQ(nameText->text, M().maps[3].displayedName);
}

// A cover shows a whole character: the first letter or digit of the title, past notes, dashes
// and spaces; never the first byte of a character UTF-8 writes in several.
TEST(SongCover, InitialIsTheFirstLetterAsAWholeCharacter) {
    const struct {
        const char* title;
        const char* initial;
    } cases[] = {
        {"Sunny Lane", "S"},
        {"\xe2\x99\xab Night Drive \xe2\x80\x94 Live", "N"},      // ♫ Night Drive — Live
        {"\xe2\x80\x94 99 Luftballons", "9"},                       // — 99 Luftballons
        {"\xc3\x89t\xc3\xa9", "\xc3\x89"},                           // Été
        {"\xe6\x9d\xb1\xe4\xba\xac Lights", "\xe6\x9d\xb1"},        // 東京 Lights
        {"\xe2\x99\xab\xe2\x99\xab", "\xe2\x99\xab"},               // only notes: the first one
        {"\xff\xfe" "Abc", "A"},                                   // stray bytes are passed over
        {"\xe2\x99", "?"},                                        // a cut character is none
        {"", "?"},
        {"  ", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(game::SongCover::InitialOf(c.title), c.initial) << c.title;
}

// The game manager keeps what the menu handed it (world ownership, the purchase's end, a saver);
// once the menu is gone these answer no and do nothing instead of reaching a freed menu.
TEST_F(MenusTest, GameManagerOutlivesTheMenu) {
    StartMenus(sixSongs);
    M().maps.resize(2);
    M().maps[0].cost = 0;
    M().maps[1].cost = 5;
    auto* screens = engine::GameObject::CreateWith<engine::RectTransform>("Screens");
    auto* menu = screens->AddComponent<game::Menu>();
    menu->StartMe();
    ASSERT_TRUE(M().mapBought);
    ASSERT_TRUE(M().mapBought(0));
    engine::Destroy(screens);
    Frames(2);
    EXPECT_FALSE(M().mapBought(0));
    M().currMap = 1;
    M().mapPurchased();
    M().Save();
    EXPECT_EQ(Store().GetInt("map1Bought", 0), 0);
}
