#include "game/audio/MusicImport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFile.h"
#include "engine/audio/MusicRenderer.h"
#include "engine/audio/TimeStretcher.h"
#include "engine/core/Log.h"
#include "game/audio/ContentHash.h"
#include "game/audio/MusicAnalyzer.h"
#include "game/audio/SongPattern.h"
#include "game/core/NoticeBoard.h"
#include "music/MusicTestUtil.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAsset(const std::string& name) {
    std::ifstream in(std::string(BEATROLL_SOURCE_ASSETS) + "/music/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteWav(const fs::path& p, const engine::AudioData& d) {
    std::string error;
    // OGG through the engine, under whatever extension the test wants.
    ASSERT_TRUE(engine::AudioFile::WriteOgg(p.string(), d, "", error)) << error;
}

}  // namespace

// The grid the import finds for a rendered song, and for a copy stretched to a tempo that is
// not whole, stays within 10 ms of the true beats from the first beat to the last.
TEST(MusicImport, GridOfARenderedSongHoldsToTheLastBeat) {
    std::string error;
    auto p = game::SongPattern::Parse(ReadAsset("overclock.json"), "overclock.json", error);
    ASSERT_TRUE(p) << error;
    engine::AudioData song;
    song.interleaved = engine::MusicRenderer::Render(p->score, engine::MusicRenderer::DefaultSoundFont());
    ASSERT_FALSE(song.interleaved.empty());
    const double truePeriod = 60.0 / p->bpm;
    const int beats = static_cast<int>(p->score.lengthBeats);

    auto a = game::MusicImport::Analyze(song, error);
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->bpm, p->bpm);
    EXPECT_DOUBLE_EQ(a->stretch, 1.0);
    EXPECT_LT(game::MusicAnalyzer::WorstError(60.0 / a->bpm, a->firstBeat, truePeriod, 0.0, beats), 0.010);
    EXPECT_EQ(a->category, game::PossibleTypes::EDM);

    // Slowed to 148.6 bpm: the import stretches it back to 149 and finds the grid again.
    const double factor = 148.6 / p->bpm;
    engine::AudioData slow = engine::TimeStretcher::Stretch(song, factor);
    engine::AudioData fixed;
    auto b = game::MusicImport::Analyze(slow, error, &fixed);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(b->bpm, 149);
    EXPECT_NEAR(b->stretch, 149.0 / 148.6, 0.0005);
    ASSERT_GT(fixed.Frames(), 0);
    // Truth in the twice-stretched copy: the beats of 148.6 bpm moved by the second factor.
    const double measuredFactor = factor * b->stretch;
    EXPECT_LT(game::MusicAnalyzer::WorstError(60.0 / b->bpm, b->firstBeat, truePeriod / measuredFactor, 0.0,
                                              static_cast<int>(beats)),
              0.010);
}

TEST(MusicImport, UnreadableAndShortFilesAreSkippedWithOneLine) {
    fs::path data = musictest::FreshDir("skip");
    musictest::Write(data / "music" / "broken.mp3", "this is not audio at all");
    WriteWav(data / "music" / "short.ogg", musictest::ClickTrack(120.0, 0.0, 5.0));
    musictest::Settle(data / "music" / "broken.mp3");
    musictest::Settle(data / "music" / "short.ogg");
    auto entries = game::MusicImport::Scan(data.string(), (data / "cache").string(), {});
    ASSERT_EQ(entries.size(), 2u);
    engine::Log::BeginCapture();
    for (auto& e : entries) EXPECT_FALSE(game::MusicImport::Prepare(e, (data / "cache").string(), {})) << e.source;
    auto lines = engine::Log::EndCapture();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("broken.mp3"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("short.ogg: too short"), std::string::npos) << lines[1];
    fs::remove_all(data);
}

// The identity is the decoded audio's: the same under another name, with other tags, and
// different for other audio; save ids from it are unique and keep clear of the taken ones.
TEST(MusicImport, SaveIDsAreUniqueAndFollowTheAudioNotNamesOrTags) {
    fs::path data = musictest::FreshDir("ids");
    std::string error;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(engine::AudioFile::WriteOgg((data / "music" / ("song" + std::to_string(i) + ".ogg")).string(),
                                                musictest::ClickTrack(90.0 + 7 * i, 0.0, 2.0), "", error));
    auto ids = [&] {
        std::map<std::string, uint64_t> identities;  // by the audio's bpm, told by the file it came from
        for (const auto& f : fs::directory_iterator(data / "music")) musictest::Settle(f.path());
        auto entries = game::MusicImport::Scan(data.string(), (data / "cache").string(), {});
        std::vector<game::MusicImport::Entry*> all;
        for (auto& e : entries) {
            auto id = game::MusicImport::AudioIdentity(e.source, error);
            EXPECT_TRUE(id) << error;
            e.saveHash = id;
            all.push_back(&e);
        }
        game::MusicImport::AssignSaveIDs(all, {10, 11, 12});
        std::map<uint64_t, int> saveIDOf;
        std::set<int> unique;
        for (const auto& e : entries) {
            EXPECT_TRUE(unique.insert(e.saveID).second);
            EXPECT_GE(e.saveID, game::MusicImport::firstSaveID);
            saveIDOf[*e.saveHash] = e.saveID;
        }
        EXPECT_EQ(saveIDOf.size(), 6u);  // six different recordings, six identities
        return saveIDOf;
    };
    const auto before = ids();
    fs::rename(data / "music" / "song2.ogg", data / "music" / "a renamed song.ogg");
    fs::rename(data / "music" / "song4.ogg", data / "music" / "zz.OGG");
    // Re-tagged: other bytes, the same audio.
    const fs::path tagged = data / "music" / "song1.ogg";
    const auto bytesBefore = fs::file_size(tagged);
    ASSERT_TRUE(engine::AudioFile::WriteOgg(tagged.string(), musictest::ClickTrack(97.0, 0.0, 2.0),
                                            "artist=Someone else, a much longer comment tag", error));
    ASSERT_NE(fs::file_size(tagged), bytesBefore);
    EXPECT_EQ(ids(), before);
    fs::remove_all(data);
}

TEST(MusicImport, SidecarOverridesTempoOffsetAndCategory) {
    fs::path data = musictest::FreshDir("sidecar");
    WriteWav(data / "music" / "mine.ogg", musictest::ClickTrack(100.0, 0.0, 32.0));
    musictest::Write(data / "music" / "mine.json", R"({"bpm": 100, "beatOffset": 0.5, "category": "EDM", "name": "My Song"})");
    musictest::Settle(data / "music" / "mine.ogg");
    auto entries = game::MusicImport::Scan(data.string(), (data / "cache").string(), {});
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(game::MusicImport::Prepare(entries[0], (data / "cache").string(), {}));
    game::Song s = game::MusicImport::ToSong(entries[0]);
    EXPECT_EQ(s.name, "My Song");
    EXPECT_EQ(s.bpm, 100);
    EXPECT_FLOAT_EQ(s.beatOffset, 0.5f);
    EXPECT_EQ(s.category, game::PossibleTypes::EDM);
    fs::remove_all(data);
}

// A cache record that is damaged, or holds a value out of range (a bpm of 0 stops the ball,
// one of 2^31 overflows the beat count), is refused with one line naming the record and the
// field, and the entry is analysed again from the file, getting its true figures back. One
// case of the table per test, so the analyses run side by side.
class DamagedCacheRecord : public ::testing::TestWithParam<int> {};
constexpr int damagedRecordCases = 11;

TEST_P(DamagedCacheRecord, IsRefusedNamingItsFieldAndAnalysedAgain) {
    fs::path data = musictest::FreshDir("damaged-cache-" + std::to_string(GetParam()));
    WriteWav(data / "music" / "mine.ogg", musictest::ClickTrack(100.0, 0.0, 32.0));
    musictest::Write(data / "music" / "mine.json", R"({"bpm": 100, "beatOffset": 0.5})");
    musictest::Settle(data / "music" / "mine.ogg");
    const fs::path cache = data / "cache";
    auto entries = game::MusicImport::Scan(data.string(), cache.string(), {});
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(game::MusicImport::Prepare(entries[0], cache.string(), {}));
    const fs::path record = fs::path(game::MusicImport::ImportsDir(cache.string())) / (entries[0].key + ".json");
    ASSERT_TRUE(fs::exists(record));
    std::ifstream in(record);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    {
        game::MusicImport::Analysis a;
        std::optional<uint64_t> saveHash;
        std::string warning;
        ASSERT_TRUE(game::MusicImport::ReadRecord(good, "r.json", a, saveHash, warning)) << warning;
        EXPECT_EQ(a.bpm, 100);
    }
    const std::string version = "\"version\": " + std::to_string(game::MusicImport::version);
    const std::string base = version + R"(, "measuredBpm": 100, "firstBeat": 0, "beatOffset": 0.5, "saveHash": "0123456789abcdef")";
    struct Case {
        std::string text;
        const char* field;
    } cases[] = {
        {"{" + base + R"(, "bpm": 0, "stretch": 1, "seconds": 32})", "bpm"},
        {"{" + base + R"(, "bpm": 2147483648, "stretch": 1, "seconds": 32})", "bpm"},
        {"{" + base + R"(, "bpm": -7, "stretch": 1, "seconds": 32})", "bpm"},
        {"{" + base + R"(, "bpm": 100.5, "stretch": 1, "seconds": 32})", "bpm"},
        {"{" + base + R"(, "bpm": 100, "stretch": "fast", "seconds": {}})", "stretch"},
        {"{" + base + R"(, "bpm": 100, "stretch": 1e300, "seconds": 32})", "stretch"},
        {"{" + base + R"(, "bpm": 100, "stretch": 1, "seconds": -1})", "seconds"},
        {"{" + base + R"(, "bpm": 100, "stretch": 1})", "seconds"},
        {"{" + version + R"(, "bpm": 100, "measuredBpm": 100, "firstBeat": 0, "beatOffset": 1e9, "stretch": 1, "seconds": 32, "saveHash": "0123456789abcdef"})", "beatOffset"},
        {"{" + version + R"(, "bpm": 100, "measuredBpm": 100, "firstBeat": 0, "beatOffset": 0, "stretch": 1, "seconds": 32, "saveHash": 5})", "saveHash"},
        {good.substr(0, good.size() / 2), ""},
    };
    ASSERT_EQ(std::size(cases), static_cast<size_t>(damagedRecordCases));  // the table and the suite agree
    {
        const Case& c = cases[GetParam()];
        musictest::Write(record, c.text);
        game::MusicImport::Analysis a;
        std::optional<uint64_t> saveHash;
        std::string warning;
        EXPECT_FALSE(game::MusicImport::ReadRecord(c.text, record.filename().string(), a, saveHash, warning)) << c.text;
        EXPECT_EQ(warning.rfind(record.filename().string() + ": ", 0), 0u) << warning;
        if (*c.field) {
            EXPECT_NE(warning.find(std::string("field \"") + c.field + "\""), std::string::npos) << warning;
        }

        auto again = game::MusicImport::Scan(data.string(), cache.string(), {});
        ASSERT_EQ(again.size(), 1u);
        engine::Log::BeginCapture();
        ASSERT_TRUE(game::MusicImport::Prepare(again[0], cache.string(), {}));
        auto lines = engine::Log::EndCapture();
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_NE(lines[0].find(record.filename().string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("analysed again"), std::string::npos) << lines[0];
        EXPECT_EQ(again[0].analysis.bpm, 100);
        EXPECT_DOUBLE_EQ(again[0].analysis.stretch, 1.0);
        EXPECT_GE(again[0].analysis.seconds, 30.0);
    }
    fs::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(MusicImport, DamagedCacheRecord, ::testing::Range(0, damagedRecordCases));

// A file whose length and time are as the index remembers is not read again: its identity
// and its analysis come from the cache (here the file's bytes were swapped for garbage of the
// same length and time, which a read would refuse).
TEST(MusicImport, UnchangedFileIsNotReadAgain) {
    fs::path data = musictest::FreshDir("unchanged");
    const fs::path song = data / "music" / "mine.ogg";
    WriteWav(song, musictest::ClickTrack(100.0, 0.0, 32.0));
    musictest::Settle(song);
    const std::string cache = (data / "cache").string();
    auto first = game::MusicImport::Scan(data.string(), cache, {});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_FALSE(first[0].identity);
    ASSERT_TRUE(game::MusicImport::Prepare(first[0], cache, {}));
    game::MusicImport::Index index;
    index.files["mine.ogg"] = {first[0].size, first[0].mtimeNs, *first[0].identity, ""};
    index.saveHashes[*first[0].identity] = *first[0].saveHash;
    ASSERT_TRUE(game::MusicImport::WriteIndex(cache, index));

    const auto time = fs::last_write_time(song);
    musictest::Write(song, std::string(static_cast<size_t>(first[0].size), 'x'));
    fs::last_write_time(song, time);
    auto read = game::MusicImport::ReadIndex(cache);
    ASSERT_TRUE(read.found);
    auto again = game::MusicImport::Scan(data.string(), cache, read);
    ASSERT_EQ(again.size(), 1u);
    ASSERT_TRUE(again[0].identity);
    EXPECT_EQ(*again[0].identity, *first[0].identity);
    ASSERT_TRUE(game::MusicImport::Prepare(again[0], cache, read));
    EXPECT_EQ(again[0].analysis.bpm, first[0].analysis.bpm);
    EXPECT_EQ(again[0].saveHash, first[0].saveHash);

    // Changed (another length): read again, and refused as the garbage it is.
    musictest::Write(song, "garbage");
    musictest::Settle(song);
    auto changed = game::MusicImport::Scan(data.string(), cache, read);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_FALSE(changed[0].identity);
    EXPECT_FALSE(game::MusicImport::Prepare(changed[0], cache, read));
    fs::remove_all(data);
}

// A file modified in the last two seconds may still be being written: it is left for a later
// launch, so it never gets the identity of a half-written file.
TEST(MusicImport, FileStillBeingWrittenWaits) {
    fs::path data = musictest::FreshDir("fresh");
    const fs::path song = data / "music" / "copying.ogg";
    WriteWav(song, musictest::ClickTrack(100.0, 0.0, 3.0));
    engine::Log::BeginCapture();
    EXPECT_TRUE(game::MusicImport::Scan(data.string(), (data / "cache").string(), {}).empty());
    auto lines = engine::Log::EndCapture();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("copying.ogg: still changing"), std::string::npos) << lines[0];
    musictest::Settle(song);
    EXPECT_EQ(game::MusicImport::Scan(data.string(), (data / "cache").string(), {}).size(), 1u);
    // Dated a day ahead (another machine's clock): not being written here, so it is taken.
    fs::last_write_time(song, fs::file_time_type::clock::now() + std::chrono::hours(24));
    EXPECT_EQ(game::MusicImport::Scan(data.string(), (data / "cache").string(), {}).size(), 1u);
    fs::remove_all(data);
}

// A song imported before identities existed (its record named by the whole file's hash)
// keeps the save id it had, and so its progress; a new file takes its id from its audio.
TEST(MusicImport, SongImportedBeforeIdentitiesKeepsItsSaveID) {
    fs::path data = musictest::FreshDir("legacy");
    const fs::path song = data / "music" / "old.ogg";
    WriteWav(song, musictest::ClickTrack(100.0, 0.0, 32.0));
    WriteWav(data / "music" / "new.ogg", musictest::ClickTrack(110.0, 0.0, 32.0));
    musictest::Write(data / "music" / "old.json", R"({"bpm": 100, "beatOffset": 0})");
    musictest::Write(data / "music" / "new.json", R"({"bpm": 110, "beatOffset": 0})");
    musictest::Settle(song);
    musictest::Settle(data / "music" / "new.ogg");
    std::ifstream in(song, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const uint64_t oldHash = game::ContentHash().Add(bytes).value;
    game::ContentHash oldKey;
    oldKey.value = oldHash;
    oldKey.Add(R"({"bpm": 100, "beatOffset": 0})").Add("v1");
    const std::string cache = (data / "cache").string();
    musictest::Write(fs::path(game::MusicImport::ImportsDir(cache)) / (oldKey.Hex() + ".json"),
                     R"({"version": 1, "bpm": 100, "stretch": 1.0})");

    auto entries = game::MusicImport::Scan(data.string(), cache, game::MusicImport::ReadIndex(cache));
    ASSERT_EQ(entries.size(), 2u);
    std::vector<game::MusicImport::Entry*> all;
    for (auto& e : entries) {
        ASSERT_TRUE(game::MusicImport::Prepare(e, cache, {})) << e.source;
        all.push_back(&e);
    }
    game::MusicImport::AssignSaveIDs(all, {});
    EXPECT_EQ(entries[1].source, song.string());
    EXPECT_EQ(entries[1].saveID, game::MusicImport::firstSaveID + static_cast<int>(oldHash % game::MusicImport::saveIDRange));
    EXPECT_EQ(*entries[0].saveHash, *entries[0].identity);
    fs::remove_all(data);
}

// The stretched copy of an import is a cache file like the rendered songs: cut short, it is
// found out and made again; when it cannot be written at all the song plays it from memory
// and the player is told once.
TEST(MusicImport, StretchedCopyIsCheckedAndFallsBackToMemory) {
    fs::path data = musictest::FreshDir("stretched");
    WriteWav(data / "music" / "off.ogg", musictest::ClickTrack(100.5, 0.1, 32.0));
    musictest::Settle(data / "music" / "off.ogg");
    const std::string cache = (data / "cache").string();
    auto entries = game::MusicImport::Scan(data.string(), cache, {});
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(game::MusicImport::Prepare(entries[0], cache, {}));
    ASSERT_NE(entries[0].analysis.stretch, 1.0);
    const fs::path copy = entries[0].audio;
    ASSERT_EQ(copy.parent_path(), fs::path(game::MusicImport::ImportsDir(cache)));
    const auto size = fs::file_size(copy);
    fs::resize_file(copy, size / 3);

    auto again = game::MusicImport::Scan(data.string(), cache, {});
    engine::Log::BeginCapture();
    ASSERT_TRUE(game::MusicImport::Prepare(again[0], cache, {}));
    auto lines = engine::Log::EndCapture();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("off.ogg: the cached prepared copy is damaged"), std::string::npos) << lines[0];
    EXPECT_EQ(fs::file_size(copy), size);
    EXPECT_EQ(again[0].analysis.bpm, entries[0].analysis.bpm);

    // No cache at all: a file stands where the folder should be.
    game::NoticeBoard::Reset();
    fs::path blocked = data / "blocked";
    musictest::Write(blocked, "not a folder");
    auto third = game::MusicImport::Scan(data.string(), blocked.string(), {});
    ASSERT_TRUE(game::MusicImport::Prepare(third[0], blocked.string(), {}));
    ASSERT_TRUE(third[0].audioBytes);
    auto clip = engine::AudioClip::FromEncoded("off", third[0].audioBytes);
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), third[0].analysis.seconds, 0.05);
    auto posted = game::NoticeBoard::Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], "Songs cannot be cached: not a directory");
    game::NoticeBoard::Reset();
    fs::remove_all(data);
}
