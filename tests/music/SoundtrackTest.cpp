#include "game/audio/Soundtrack.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/audio/AudioFile.h"
#include "engine/audio/Mastering.h"
#include "engine/core/CachedFile.h"
#include "game/core/NoticeBoard.h"
#include "music/MusicTestUtil.h"
#include "platform/MemoryKeyValueStore.h"

namespace {

std::string TinySong(const std::string& name, int saveID, const std::string& chord) {
    return R"({"name": ")" + name + R"(", "bpm": 120, "category": "Pop", "saveID": )" + std::to_string(saveID) +
           R"(, "tail": 0.1, "tracks": [{"name": "k", "program": 0}],
  "patterns": {"c": {"track": "k", "bars": 1, "chords": ")" + chord + R"(", "rhythm": "x-------"}},
  "sections": [{"name": "a", "bars": 1, "play": ["c"]}]})";
}

// The two tiny songs most cases render: "One" (C) and "Two" (G).
void WriteTwoSongs(const std::filesystem::path& assets) {
    musictest::Write(assets / "music" / "catalogue.json", R"({"songs": ["one.json", "two.json"]})");
    musictest::Write(assets / "music" / "one.json", TinySong("One", 1, "C"));
    musictest::Write(assets / "music" / "two.json", TinySong("Two", 2, "G"));
}
}  // namespace

// First launch renders every song; the next reuses the cache; a changed pattern re-renders only its song.
TEST(Soundtrack, CacheFollowsEachPatternsContent) {
    auto assets = musictest::FreshDir("assets");
    auto data = musictest::FreshDir("data");
    WriteTwoSongs(assets);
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
    size_t files = 0, records = 0;
    for (const auto& f : std::filesystem::directory_iterator(game::Soundtrack::CacheDir(data.string()))) {
        files += f.path().extension() == ".ogg";
        records += f.path().extension() == engine::CachedFile::suffix;
    }
    EXPECT_EQ(files, 2u);  // the old rendering of "two" is gone, and its side record with it
    EXPECT_EQ(records, 2u);
    std::filesystem::remove_all(assets);
    std::filesystem::remove_all(data);
}

// The progress moves with the rendering, never back, and reaches 1 only when all is done;
// the status line counts the songs, not the effects.
TEST(Soundtrack, ProgressFollowsTheWorkAndSaysWhatItWaitsFor) {
    auto assets = musictest::FreshDir("progress-assets");
    auto data = musictest::FreshDir("progress-data");
    WriteTwoSongs(assets);
    std::string error;
    auto st = game::Soundtrack::Begin(assets.string(), data.string(), error, 1);
    ASSERT_TRUE(st) << error;
    float last = 0.0f;
    while (!st->Done()) {
        const float p = st->Progress();
        EXPECT_GE(p, last);
        if (p >= 1.0f) {
            EXPECT_TRUE(st->Done());  // finished between the two reads
            break;
        }
        EXPECT_LE(p, 0.99f);
        last = p;
        const std::string status = st->Status();
        EXPECT_TRUE(status == "Loading the instruments" || status.rfind("Preparing songs ", 0) == 0) << status;
    }
    EXPECT_EQ(st->Progress(), 1.0f);
    EXPECT_EQ(st->Status(), "Preparing songs 2/2");
    EXPECT_EQ(st->Finish().songs.size(), 2u);

    // Everything cached: nothing to wait for.
    auto again = game::Soundtrack::Begin(assets.string(), data.string(), error, 1);
    ASSERT_TRUE(again) << error;
    EXPECT_TRUE(again->Done());
    EXPECT_EQ(again->Progress(), 1.0f);
    std::filesystem::remove_all(assets);
    std::filesystem::remove_all(data);
}

// The song list is there before any rendering: every song with its length, the ones still
// rendering without music, named in the order they are made (the song asked for first, right
// after the effects); each then gives its clip, of that very length. A launch with everything
// cached leaves nothing for later.
TEST(Soundtrack, SongListComesFirstAndEachSongJoinsWhenMade) {
    auto assets = musictest::FreshDir("later-assets");
    auto data = musictest::FreshDir("later-data");
    musictest::Write(assets / "music" / "catalogue.json",
                     R"({"songs": ["one.json", "two.json", "three.json"], "effects": "fx.json"})");
    musictest::Write(assets / "music" / "one.json", TinySong("One", 1, "C"));
    musictest::Write(assets / "music" / "two.json", TinySong("Two", 2, "G"));
    musictest::Write(assets / "music" / "three.json", TinySong("Three", 3, "Am"));
    std::string fx = "{";
    for (const char* name : game::Soundtrack::effectNames)
        fx += std::string(fx.size() > 1 ? ", " : "") + "\"" + name + R"(": {"bpm": 120, "tail": 0.1, "tracks": [{"name": "k", "program": 0}],
      "patterns": {"c": {"track": "k", "bars": 1, "chords": "C", "rhythm": "x-------"}}, "sections": [{"name": "a", "bars": 1, "play": ["c"]}]})";
    musictest::Write(assets / "music" / "fx.json", fx + "}");
    std::string error;
    struct Case {
        int firstSong;
        std::vector<int> songOrder;  // the songs of `later`, in order
    };
    for (const Case& c : {Case{2, {2, 0, 1}}, Case{-1, {0, 1, 2}}, Case{1, {1, 0, 2}}}) {
        SCOPED_TRACE(c.firstSong);
        std::filesystem::remove_all(data);
        auto st = game::Soundtrack::Begin(assets.string(), data.string(), error, 1, c.firstSong);
        ASSERT_TRUE(st) << error;
        game::Soundtrack::Result list = st->List();
        ASSERT_EQ(list.songs.size(), 3u);
        std::vector<int> songOrder;
        size_t effectsBefore = 0;
        for (const auto& l : list.later) {
            if (l.song >= 0) songOrder.push_back(l.song);
            else if (songOrder.empty()) ++effectsBefore;
        }
        EXPECT_EQ(songOrder, c.songOrder);
        EXPECT_EQ(effectsBefore, std::size(game::Soundtrack::effectNames));
        for (const auto& l : list.later) {
            if (l.song < 0) continue;
            const game::Song& s = list.songs[static_cast<size_t>(l.song)];
            EXPECT_FALSE(s.song);
            st->WaitJob(l.job);
            EXPECT_TRUE(st->JobDone(l.job));
            EXPECT_EQ(st->JobProgress(l.job), 1.0f);
            auto clip = st->JobClip(l.job);
            ASSERT_TRUE(clip);
            EXPECT_EQ(clip->length(), static_cast<float>(s.seconds));  // the run's timing does not change with it
        }
    }
    auto cached = game::Soundtrack::Begin(assets.string(), data.string(), error, 1, 0);
    ASSERT_TRUE(cached) << error;
    game::Soundtrack::Result all = cached->List();
    EXPECT_TRUE(all.later.empty());
    for (const game::Song& s : all.songs) EXPECT_TRUE(s.song) << s.name;
    EXPECT_EQ(all.effects.size(), std::size(game::Soundtrack::effectNames));
    std::filesystem::remove_all(assets);
    std::filesystem::remove_all(data);
}

// Stopped at once (a quit on the first frame): no song is left half-made in the cache, and the
// next launch renders them whole.
TEST(Soundtrack, CancelledWorkLeavesNoFileBehind) {
    auto assets = musictest::FreshDir("cancel-assets");
    auto data = musictest::FreshDir("cancel-data");
    WriteTwoSongs(assets);
    std::string error;
    {
        auto st = game::Soundtrack::Begin(assets.string(), data.string(), error, 1, 0);
        ASSERT_TRUE(st) << error;
        st->Cancel();
    }
    for (const auto& f : std::filesystem::directory_iterator(game::Soundtrack::CacheDir(data.string())))
        if (f.path().extension() == ".ogg") {
            EXPECT_TRUE(engine::CachedFile::HasRecord(f.path())) << f.path();
        }
    platform::MemoryKeyValueStore store;
    auto again = game::Soundtrack::Load(assets.string(), data.string(), store, error);
    ASSERT_TRUE(again) << error;
    ASSERT_EQ(again->songs.size(), 2u);
    for (const game::Song& s : again->songs) {
        ASSERT_TRUE(s.song) << s.name;
        EXPECT_NEAR(s.song->length(), 2.1, 0.01);
    }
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

namespace {

struct TwoSongs {
    std::filesystem::path assets = musictest::FreshDir("assets2");
    std::filesystem::path data = musictest::FreshDir("data2");
    platform::MemoryKeyValueStore store;
    TwoSongs() {
        WriteTwoSongs(assets);
        game::NoticeBoard::Reset();
    }
    ~TwoSongs() {
        std::filesystem::remove_all(assets);
        std::filesystem::remove_all(data);
        game::NoticeBoard::Reset();
    }
    std::optional<game::Soundtrack::Result> Load() {
        std::string error;
        auto r = game::Soundtrack::Load(assets.string(), data.string(), store, error);
        EXPECT_TRUE(r) << error;
        return r;
    }
    std::filesystem::path CachedOne() const {
        for (const auto& f : std::filesystem::directory_iterator(game::Soundtrack::CacheDir(data.string())))
            if (f.path().filename().string().rfind("one-", 0) == 0 && f.path().extension() == ".ogg") return f.path();
        return {};
    }
};

std::string Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

// A cached song that is empty, cut short or overwritten (with or without its side record) is
// found out at the next launch and rendered again, so the song plays whole; a good file whose
// side record is missing (a cache from before side records) is checked and kept.
TEST(Soundtrack, DamagedCachedSongIsRenderedAgain) {
    struct Case {
        const char* name;
        bool keepRecord;
        int rendered;  // work done at the second launch: checks and renderings
        std::string (*damage)(const std::string&);
    } cases[] = {
        {"empty", true, 1, [](const std::string&) { return std::string(); }},
        {"cut short", true, 1, [](const std::string& b) { return b.substr(0, b.size() / 2); }},
        {"cut short, no record", false, 1, [](const std::string& b) { return b.substr(0, b.size() / 2); }},
        {"garbage", true, 1, [](const std::string& b) { return std::string(b.size() + 10, 'x'); }},
        {"garbage, no record", false, 1, [](const std::string& b) { return std::string(b.size(), 'x'); }},
        {"good, no record", false, 1, [](const std::string& b) { return b; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoSongs t;
        auto first = t.Load();
        ASSERT_TRUE(first);
        ASSERT_EQ(first->songs.size(), 2u);
        const float length = first->songs[0].song->length();
        const auto file = t.CachedOne();
        ASSERT_FALSE(file.empty());
        const std::string good = Bytes(file);
        musictest::Write(file, c.damage(good));
        if (!c.keepRecord) std::filesystem::remove(file.string() + engine::CachedFile::suffix);

        auto second = t.Load();
        ASSERT_TRUE(second);
        EXPECT_EQ(second->rendered, c.rendered);
        ASSERT_EQ(second->songs.size(), 2u);
        ASSERT_TRUE(second->songs[0].song);
        EXPECT_FLOAT_EQ(second->songs[0].song->length(), length);
        EXPECT_EQ(std::filesystem::file_size(file), good.size());  // whole again (the stream serial differs)
        // The third launch finds everything sealed.
        auto third = t.Load();
        ASSERT_TRUE(third);
        EXPECT_EQ(third->rendered, 0);
    }
}

// A cache folder that cannot be made (a file stands where it should be) costs no song: every
// song plays from memory, and the player is told once why nothing is cached.
TEST(Soundtrack, UnusableCacheFolderPlaysSongsFromMemory) {
    TwoSongs t;
    musictest::Write(t.data / "cache", "a file where the cache folder goes");
    auto r = t.Load();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->songs.size(), 2u);
    EXPECT_EQ(r->inMemory, 2);
    for (const auto& s : r->songs) {
        ASSERT_TRUE(s.song) << s.name;
        EXPECT_NEAR(s.song->length(), 2.1, 0.01) << s.name;
    }
    EXPECT_EQ(r->songs[0].song->name(), std::filesystem::path(r->songs[0].audio).stem().string());
    auto posted = game::NoticeBoard::Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], "Songs cannot be cached: not a directory");
    EXPECT_EQ(t.store.GetInt("musicCount"), 2);
}

// A rendered song is mastered into its cached file: near the loudness of real masters, its true
// peak under -1 dBTP after the encoder, however quiet the notes were written.
TEST(Soundtrack, RenderedSongsAreMasteredToTheirLoudness) {
    auto assets = musictest::FreshDir("assets");
    auto data = musictest::FreshDir("data");
    musictest::Write(assets / "music" / "catalogue.json", R"({"songs": ["loud.json"]})");
    musictest::Write(assets / "music" / "loud.json", R"({"name": "Loud", "bpm": 120, "category": "Pop", "saveID": 1,
  "tail": 0.1, "tracks": [{"name": "k", "program": 0}],
  "patterns": {"c": {"track": "k", "bars": 1, "chords": "C", "rhythm": "x-x-x-x-"}},
  "sections": [{"name": "a", "bars": 8, "play": ["c"]}]})");
    platform::MemoryKeyValueStore store;
    std::string error;
    auto st = game::Soundtrack::Load(assets.string(), data.string(), store, error);
    ASSERT_TRUE(st) << error;
    ASSERT_EQ(st->songs.size(), 1u);
    auto audio = engine::AudioFile::Read(st->songs[0].audio, error);
    ASSERT_TRUE(audio) << error;
    const auto l = engine::Mastering::Measure(*audio);
    EXPECT_LE(l.truePeakDbtp, -1.0);
    EXPECT_GE(l.integratedLufs, -13.0);
    EXPECT_LE(l.integratedLufs, -8.5);
    std::filesystem::remove_all(assets);
    std::filesystem::remove_all(data);
}
