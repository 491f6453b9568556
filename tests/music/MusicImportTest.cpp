#include "game/audio/MusicImport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/AudioFile.h"
#include "engine/audio/MusicRenderer.h"
#include "engine/audio/TimeStretcher.h"
#include "engine/core/Log.h"
#include "game/audio/MusicAnalyzer.h"
#include "game/audio/SongPattern.h"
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
    auto entries = game::MusicImport::Scan(data.string(), {});
    ASSERT_EQ(entries.size(), 2u);
    engine::Log::BeginCapture();
    for (auto& e : entries) EXPECT_FALSE(game::MusicImport::Prepare(e, (data / "cache").string())) << e.source;
    auto lines = engine::Log::EndCapture();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("broken.mp3"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("short.ogg: too short"), std::string::npos) << lines[1];
    fs::remove_all(data);
}

TEST(MusicImport, SaveIDsAreUniqueAndFollowContentNotNames) {
    fs::path data = musictest::FreshDir("ids");
    for (int i = 0; i < 6; ++i) musictest::Write(data / "music" / ("song" + std::to_string(i) + ".ogg"), "content " + std::to_string(i));
    auto before = game::MusicImport::Scan(data.string(), {10, 11, 12});
    std::map<std::string, int> idOfContent;
    std::set<int> ids;
    for (const auto& e : before) {
        EXPECT_TRUE(ids.insert(e.saveID).second);
        EXPECT_GE(e.saveID, game::MusicImport::firstSaveID);
        std::ifstream in(e.source);
        std::string c((std::istreambuf_iterator<char>(in)), {});
        idOfContent[c] = e.saveID;
    }
    fs::rename(data / "music" / "song2.ogg", data / "music" / "a renamed song.ogg");
    fs::rename(data / "music" / "song4.ogg", data / "music" / "zz.OGG");
    auto after = game::MusicImport::Scan(data.string(), {10, 11, 12});
    ASSERT_EQ(after.size(), before.size());
    for (const auto& e : after) {
        std::ifstream in(e.source);
        std::string c((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(e.saveID, idOfContent[c]) << e.source;
    }
    EXPECT_EQ(after[0].title, "a renamed song");
    fs::remove_all(data);
}

TEST(MusicImport, SidecarOverridesTempoOffsetAndCategory) {
    fs::path data = musictest::FreshDir("sidecar");
    WriteWav(data / "music" / "mine.ogg", musictest::ClickTrack(100.0, 0.0, 32.0));
    musictest::Write(data / "music" / "mine.json", R"({"bpm": 100, "beatOffset": 0.5, "category": "EDM", "name": "My Song"})");
    auto entries = game::MusicImport::Scan(data.string(), {});
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(game::MusicImport::Prepare(entries[0], (data / "cache").string()));
    game::Song s = game::MusicImport::ToSong(entries[0]);
    EXPECT_EQ(s.name, "My Song");
    EXPECT_EQ(s.bpm, 100);
    EXPECT_FLOAT_EQ(s.beatOffset, 0.5f);
    EXPECT_EQ(s.category, game::PossibleTypes::EDM);
    fs::remove_all(data);
}

// A cache record with a field of the wrong kind (a damaged cache) is taken as no record: the
// entry is prepared again from the file and gets its true figures back.
TEST(MusicImport, DamagedCacheRecordIsPreparedAgain) {
    fs::path data = musictest::FreshDir("damaged-cache");
    WriteWav(data / "music" / "mine.ogg", musictest::ClickTrack(100.0, 0.0, 32.0));
    musictest::Write(data / "music" / "mine.json", R"({"bpm": 100, "beatOffset": 0.5})");
    const fs::path cache = data / "cache";
    auto entries = game::MusicImport::Scan(data.string(), {});
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(game::MusicImport::Prepare(entries[0], cache.string()));
    const fs::path record = cache / "imports" / (entries[0].key + ".json");
    ASSERT_TRUE(fs::exists(record));
    musictest::Write(record, R"({"version": 1, "bpm": 100, "stretch": "fast", "seconds": {}})");

    auto again = game::MusicImport::Scan(data.string(), {});
    ASSERT_EQ(again.size(), 1u);
    ASSERT_TRUE(game::MusicImport::Prepare(again[0], cache.string()));
    EXPECT_EQ(again[0].analysis.bpm, 100);
    EXPECT_DOUBLE_EQ(again[0].analysis.stretch, 1.0);
    EXPECT_GE(again[0].analysis.seconds, 30.0);
    fs::remove_all(data);
}
