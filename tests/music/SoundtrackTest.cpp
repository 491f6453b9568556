#include "game/audio/Soundtrack.h"

#include <gtest/gtest.h>

#include "music/MusicTestUtil.h"
#include "platform/MemoryKeyValueStore.h"

namespace {

std::string TinySong(const std::string& name, int saveID, const std::string& chord) {
    return R"({"name": ")" + name + R"(", "bpm": 120, "category": "Pop", "saveID": )" + std::to_string(saveID) +
           R"(, "tail": 0.1, "tracks": [{"name": "k", "program": 0}],
  "patterns": {"c": {"track": "k", "bars": 1, "chords": ")" + chord + R"(", "rhythm": "x-------"}},
  "sections": [{"name": "a", "bars": 1, "play": ["c"]}]})";
}

}  // namespace

// First launch renders every song; the next reuses the cache; a changed pattern re-renders only its song.
TEST(Soundtrack, CacheFollowsEachPatternsContent) {
    auto assets = musictest::FreshDir("assets");
    auto data = musictest::FreshDir("data");
    musictest::Write(assets / "music" / "catalogue.json", R"({"songs": ["one.json", "two.json"]})");
    musictest::Write(assets / "music" / "one.json", TinySong("One", 1, "C"));
    musictest::Write(assets / "music" / "two.json", TinySong("Two", 2, "G"));
    platform::MemoryKeyValueStore store;
    std::string error;

    auto first = game::Soundtrack::Load(assets.string(), data.string(), store, error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->rendered, 2);
    ASSERT_EQ(first->songs.size(), 2u);
    EXPECT_EQ(first->songs[1].name, "Two");
    ASSERT_TRUE(first->songs[0].song);
    EXPECT_NEAR(first->songs[0].song->length(), 2.1, 0.01);
    EXPECT_EQ(store.GetInt("musicCount"), 2);

    auto again = game::Soundtrack::Load(assets.string(), data.string(), store, error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->rendered, 0);
    EXPECT_EQ(again->reused, 2);

    musictest::Write(assets / "music" / "two.json", TinySong("Two", 2, "Am"));
    auto changed = game::Soundtrack::Load(assets.string(), data.string(), store, error);
    ASSERT_TRUE(changed) << error;
    EXPECT_EQ(changed->rendered, 1);
    size_t files = 0;
    for (const auto& f : std::filesystem::directory_iterator(game::Soundtrack::CacheDir(data.string()))) {
        (void)f;
        ++files;
    }
    EXPECT_EQ(files, 2u);  // the old rendering of "two" is gone
    std::filesystem::remove_all(assets);
    std::filesystem::remove_all(data);
}

TEST(Soundtrack, BadPatternStopsWithItsFileNamed) {
    auto assets = musictest::FreshDir("badassets");
    musictest::Write(assets / "music" / "catalogue.json", R"({"songs": ["one.json", "../x.json"]})");
    musictest::Write(assets / "music" / "one.json", TinySong("One", 1, "C"));
    std::string error;
    EXPECT_FALSE(game::Soundtrack::Begin(assets.string(), assets.string(), error));
    EXPECT_NE(error.find("catalogue.json: song 1"), std::string::npos) << error;
    std::filesystem::remove_all(assets);
}
