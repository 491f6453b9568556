#include "game/audio/ProgressKeyMove.h"

#include <gtest/gtest.h>
#include <limits>

#include "platform/MemoryKeyValueStore.h"

// Keys are numbered saveID - N. Songs with save ids 1, 10 and an import with 1005 at N = 3
// use -2, 7 and 1002; after a fourth song, N = 4, they must be -3, 6 and 1001.
TEST(ProgressKeyMove, KeysFollowTheirSongsWhenTheCountChanges) {
    platform::MemoryKeyValueStore store;
    store.SetInt("musicCount", 3);
    store.SetInt("highscore7", 40);
    store.SetInt("highscore6", 99);  // a removed song's key: it moves too, and 7's value is not lost to it
    store.SetInt("songEnded-2", 1);
    store.SetInt("songPlayed1002", 1);
    store.SetInt("coins", 7);
    store.SetFloat("highscoreX", 1.0f);
    EXPECT_EQ(game::ProgressKeyMove::Apply(store, 4), 4);
    EXPECT_EQ(store.GetInt("highscore6"), 40);
    EXPECT_EQ(store.GetInt("highscore5"), 99);
    EXPECT_FALSE(store.HasKey("highscore7"));
    EXPECT_EQ(store.GetInt("songEnded-3"), 1);
    EXPECT_FALSE(store.HasKey("songEnded-2"));
    EXPECT_EQ(store.GetInt("songPlayed1001"), 1);
    EXPECT_EQ(store.GetInt("coins"), 7);
    EXPECT_EQ(store.GetInt("musicCount"), 4);
    // Moving back restores the old numbers.
    EXPECT_EQ(game::ProgressKeyMove::Apply(store, 3), 4);
    EXPECT_EQ(store.GetInt("highscore7"), 40);
    EXPECT_EQ(store.GetInt("songPlayed1002"), 1);
}

TEST(ProgressKeyMove, NothingMovesWithoutAStoredCountOrWhenItIsTheSame) {
    platform::MemoryKeyValueStore store;
    store.SetInt("highscore-7", 40);
    EXPECT_EQ(game::ProgressKeyMove::Apply(store, 3), 0);
    EXPECT_EQ(store.GetInt("musicCount"), 3);
    EXPECT_EQ(game::ProgressKeyMove::Apply(store, 3), 0);
    EXPECT_EQ(store.GetInt("highscore-7"), 40);
}

// A damaged count is no song list: every key stays with its song and the count is set right.
TEST(ProgressKeyMove, ADamagedCountMovesNothing) {
    for (int damaged : {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 2000000}) {
        SCOPED_TRACE(damaged);
        platform::MemoryKeyValueStore store;
        store.SetInt("musicCount", damaged);
        store.SetInt("highscore7", 40);
        store.SetInt("songEnded-2", 1);
        EXPECT_EQ(game::ProgressKeyMove::Apply(store, 3), 0);
        EXPECT_EQ(store.Snapshot(), (nlohmann::json{{"musicCount", 3}, {"highscore7", 40}, {"songEnded-2", 1}}));
        EXPECT_EQ(store.SaveCount(), 1);
    }
}

// A key whose moved number would not fit an int is kept as it is, not wrapped onto another song.
TEST(ProgressKeyMove, AKeyThatCannotMoveStays) {
    platform::MemoryKeyValueStore store;
    store.SetInt("musicCount", 10);
    store.SetInt("highscore2147483645", 5);
    store.SetInt("highscore7", 40);
    EXPECT_EQ(game::ProgressKeyMove::Apply(store, 3), 1);
    EXPECT_EQ(store.GetInt("highscore2147483645"), 5);
    EXPECT_EQ(store.GetInt("highscore14"), 40);
}
