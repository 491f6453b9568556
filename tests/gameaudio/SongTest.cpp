/*
 * Checks that song records are read from JSON or refused with an exact message, that their music
 * is loaded, and that the synthesised sounds contain usable samples. Parse works on text alone and
 * gives either the songs or an error; LoadMusic then takes the parsed list and removes songs whose
 * music it cannot load. Load starts from a file and hands back songs that already have their
 * clips.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "game/audio/Song.h"
#include "game/audio/SoundSynth.h"

namespace {

// Puts the record under test after a valid one, so messages call it "song 1" (records are numbered
// from 0). The first song holds saveID 2, which the duplicate case relies on; a record meant to
// pass that check needs a different saveID.
std::string SongJson(const std::string& fields) {
    return R"({"songs": [{"name": "A", "audio": "generated:clicktrack:4", "bpm": 120, "category": "Pop", "saveID": 2}, {)" +
           fields + "}]}";
}

}  // namespace

TEST(Songs, TestCatalogueLoadsItsClickTracks) {
    engine::Log::SetQuiet(true);
    std::string error;
    auto songs = game::SongCatalogue::Load(std::string(BEATROLL_SOURCE_ASSETS) + "/../tests/e2e/songs.json", BEATROLL_SOURCE_ASSETS, error);
    ASSERT_TRUE(songs) << error;
    ASSERT_GE(songs->size(), 2u);
    EXPECT_EQ((*songs)[0].bpm, 120);
    EXPECT_EQ((*songs)[1].bpm, 100);
    ASSERT_TRUE((*songs)[0].song);
    EXPECT_NEAR((*songs)[0].song->length(), 16.2f, 1e-4f);
    EXPECT_EQ((*songs)[1].category, game::PossibleTypes::EDM);
}

// Each case expects one error, and its whole text is compared. The record's name appears in the
// message once it is known, so the missing-name case shows the bare number. Category can be given
// as a name or a number: the two cases with 1 get past it and fail on another field.
TEST(Songs, BadRecordsNameTheFileTheRecordAndTheField) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Leaves out beatOffset, which is optional and comes out as 0 below.
    const std::string good = R"("name": "B", "audio": "music/b.ogg", "bpm": 100, "category": "EDM", "saveID": 3)";
    for (const Case& c : std::vector<Case>{
             {"{", "songs.json: not valid JSON"},
             {R"({"songs": []})", "songs.json: top level: field \"songs\": the list is empty"},
             {R"([1])", "songs.json: top level: field \"songs\": expected a list of songs"},
             {SongJson(R"("audio": "x.ogg", "bpm": 100, "category": "Pop", "saveID": 3)"),
              "songs.json: song 1: field \"name\": expected a non-empty text"},
             {SongJson(R"("name": "B", "audio": "x.ogg", "bpm": 9000, "category": "Pop", "saveID": 3)"),
              "songs.json: song 1 (\"B\"): field \"bpm\": expected 30 … 300, got 9000"},
             {SongJson(R"("name": "B", "audio": "x.ogg", "bpm": 100.5, "category": "Pop", "saveID": 3)"),
              "songs.json: song 1 (\"B\"): field \"bpm\": expected a whole number"},
             {SongJson(R"("name": "B", "audio": "../../etc/passwd", "bpm": 100, "category": "Pop", "saveID": 3)"),
              "songs.json: song 1 (\"B\"): field \"audio\": expected a path inside the assets folder, got \"../../etc/passwd\""},
             {SongJson(R"("name": "B", "audio": "/tmp/x.ogg", "bpm": 100, "category": "Pop", "saveID": 3)"),
              "songs.json: song 1 (\"B\"): field \"audio\": expected a path inside the assets folder, got \"/tmp/x.ogg\""},
             {SongJson(R"("name": "B", "audio": "generated:clicktrack:0", "bpm": 100, "category": "Pop", "saveID": 3)"),
              "songs.json: song 1 (\"B\"): field \"audio\": unknown generated track \"generated:clicktrack:0\""},
             {SongJson(R"("name": "B", "audio": "x.ogg", "bpm": 100, "category": "Rock", "saveID": 3)"),
              "songs.json: song 1 (\"B\"): field \"category\": expected \"Pop\" or \"EDM\", got \"Rock\""},
             {SongJson(R"("name": "B", "audio": "x.ogg", "bpm": 100, "category": 1, "saveID": 2)"),
              "songs.json: song 1 (\"B\"): field \"saveID\": 2 is used by an earlier song"},
             {SongJson(R"("name": "B", "audio": "x.ogg", "bpm": 100, "beatOffset": "one", "category": 1, "saveID": 3)"),
              "songs.json: song 1 (\"B\"): field \"beatOffset\": expected a number of beats"},
         }) {
        std::string error;
        EXPECT_FALSE(game::SongCatalogue::Parse(c.text, "songs.json", error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    auto songs = game::SongCatalogue::Parse(SongJson(good), "songs.json", error);
    ASSERT_TRUE(songs) << error;
    EXPECT_EQ((*songs)[1].audio, "music/b.ogg");
    EXPECT_FLOAT_EQ((*songs)[1].beatOffset, 0.0f);
}

TEST(Songs, UnreadableMusicDropsOnlyThatSong) {
    std::string error;
    // Parse accepts this record since it checks the path's form, not whether the file exists; that
    // shows up in LoadMusic.
    auto songs = game::SongCatalogue::Parse(SongJson(R"("name": "B", "audio": "missing.ogg", "bpm": 100, "category": "EDM", "saveID": 3)"),
                                            "songs.json", error);
    ASSERT_TRUE(songs) << error;
    // Capture has to start before LoadMusic, as the warning about the dropped song is written
    // during that call.
    engine::Log::BeginCapture();
    game::SongCatalogue::LoadMusic(*songs, BEATROLL_SOURCE_ASSETS);
    auto lines = engine::Log::EndCapture();
    ASSERT_EQ(songs->size(), 1u);
    EXPECT_EQ((*songs)[0].name, "A");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "warning: song \"B\": its music \"missing.ogg\" cannot be played; the song is left out"),
              lines.end());
}

TEST(Songs, SynthesisedSoundsAreMadeAndClipped) {
    for (const auto& clip : {game::SoundSynth::Click(), game::SoundSynth::Coin(), game::SoundSynth::Gem(),
                             game::SoundSynth::Die(), game::SoundSynth::Firework(), game::SoundSynth::Treasure(),
                             game::SoundSynth::TestSong("t", 100, 19.2f)}) {
        ASSERT_TRUE(clip);
        EXPECT_GT(clip->length(), 0.0f);
        float peak = 0.0f;
        for (float s : clip->data()) peak = std::max(peak, std::fabs(s));
        // The lower bound rules out a silent clip, the upper one samples outside the -1 to 1
        // range; the absolute value covers both signs.
        EXPECT_GT(peak, 0.05f) << clip->name();
        EXPECT_LE(peak, 1.0f) << clip->name();
    }
}
