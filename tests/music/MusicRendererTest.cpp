/*
 * Checks the renderer and the song parser together: a one-bar JSON song goes through
 * SongPattern::Parse, and the resulting score is either rendered with a sound font or inspected
 * note by note. The rendering tests compare whole sample buffers and cover the frame counter, the
 * cancel flag and a font that cannot be loaded. The parser tests edit a copy of the same JSON text
 * and look at the error string. Expected counts and keys are worked out from that text, so a
 * change to it must be carried into them.
 */
#include "engine/audio/MusicRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/audio/SongPattern.h"

namespace {

// One bar of piano chords and a drum groove: enough to hear every path of the renderer.
const char* tinySong = R"({"name": "Tiny", "bpm": 120, "category": "Pop", "saveID": 1, "tail": 0.5,
  "tracks": [{"name": "keys", "program": 0}, {"name": "bass", "program": 33}, {"name": "drums", "drums": true}],
  "patterns": {
    "c": {"track": "keys", "bars": 1, "chords": "C G", "rhythm": "x---x---x---x---"},
    "b": {"track": "bass", "bars": 1, "chords": "C G", "rhythm": "x.x.x.x.", "degrees": "1 5", "octave": 2},
    "d": {"track": "drums", "bars": 1, "hits": {"kick": "x...x...x...x...", "hat": "x.x.x.x.x.x.x.x."}}},
  "sections": [{"name": "a", "bars": 1, "play": ["c", "b", "d"]}]})";

}  // namespace

// Two renders of one score must match bit for bit, with no tolerance, so any state left over from
// the first would show here.
TEST(MusicRenderer, SameScoreSameSamples) {
    std::string error;
    auto p = game::SongPattern::Parse(tinySong, "tiny.json", error);
    ASSERT_TRUE(p) << error;
    const std::string font = engine::MusicRenderer::DefaultSoundFont();
    std::vector<float> a = engine::MusicRenderer::Render(p->score, font);
    std::vector<float> b = engine::MusicRenderer::Render(p->score, font);
    // Samples are interleaved stereo, so the buffer holds two floats per frame.
    ASSERT_EQ(a.size(), static_cast<size_t>(engine::MusicRenderer::LengthFrames(p->score)) * 2);
    EXPECT_EQ(a, b);
    float peak = 0.0f;
    for (float v : a) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, p->score.peak, 1e-4);
    // One bar of 4 beats at 120 bpm lasts 2.0 s, and the 0.5 s tail makes it 2.5 s.
    EXPECT_NEAR(static_cast<double>(a.size()) / 2 / engine::MusicRenderer::frequency, 2.5, 1e-3);
}

// A held sound font changes nothing in what is rendered; the frame count follows the clip.
TEST(MusicRenderer, HeldFontSameSamplesAndFramesCounted) {
    std::string error;
    auto p = game::SongPattern::Parse(tinySong, "tiny.json", error);
    ASSERT_TRUE(p) << error;
    const std::string font = engine::MusicRenderer::DefaultSoundFont();
    // Rendered before the hold is taken, so this buffer is the reference for a render without it.
    std::vector<float> alone = engine::MusicRenderer::Render(p->score, font);
    // The handle lives to the end of the test and so covers the second render.
    auto hold = engine::MusicRenderer::HoldSoundFont(font);
    ASSERT_TRUE(hold);
    std::atomic<long long> frames{0};
    std::vector<float> held = engine::MusicRenderer::Render(p->score, font, &frames);
    EXPECT_EQ(alone, held);
    EXPECT_EQ(frames.load(), engine::MusicRenderer::LengthFrames(p->score));
    EXPECT_FALSE(engine::MusicRenderer::HoldSoundFont("/nonexistent/font.sf2"));
}

// A rendering told to stop gives nothing (a quitting game does not wait for a whole song).
TEST(MusicRenderer, CancelledRenderingGivesNothing) {
    std::string error;
    auto p = game::SongPattern::Parse(tinySong, "tiny.json", error);
    ASSERT_TRUE(p) << error;
    // Raised before the render starts, so not even one frame may be counted.
    std::atomic<bool> cancel{true};
    std::atomic<long long> frames{0};
    EXPECT_TRUE(engine::MusicRenderer::Render(p->score, engine::MusicRenderer::DefaultSoundFont(), &frames, &cancel).empty());
    EXPECT_EQ(frames.load(), 0);
    // The same flag lowered lets the song through, which shows that the empty result came from the
    // flag; the null counter is accepted too.
    cancel = false;
    EXPECT_FALSE(engine::MusicRenderer::Render(p->score, engine::MusicRenderer::DefaultSoundFont(), nullptr, &cancel).empty());
}

TEST(MusicRenderer, BadSoundFontGivesNothing) {
    engine::Score s;
    // One default track, so the score is not empty for want of tracks.
    s.tracks.push_back({});
    EXPECT_TRUE(engine::MusicRenderer::Render(s, "/nonexistent/font.sf2").empty());
}

TEST(SongPattern, ExpandsChordsBassAndSectionLoops) {
    std::string error;
    auto p = game::SongPattern::Parse(tinySong, "tiny.json", error);
    ASSERT_TRUE(p) << error;
    // Counts the musical length only: the tail is in seconds and adds no beats.
    EXPECT_DOUBLE_EQ(p->score.lengthBeats, 4.0);
    // Chords: C on beats 0 and 1, G on 2 and 3, three tones each.
    ASSERT_EQ(p->score.tracks[0].notes.size(), 12u);
    // Modulo 12 leaves the pitch class, 0 for C, so the octave of the chord is not fixed here.
    EXPECT_EQ(p->score.tracks[0].notes[0].key % 12, 0);
    EXPECT_EQ(p->score.tracks[0].notes[11].startBeat, 3.0);
    // Bass alternates root and fifth from octave 2: C2 (36), G2 of C (43), then G chord: G2 (43), D3 (50).
    const auto& bass = p->score.tracks[1].notes;
    ASSERT_EQ(bass.size(), 4u);
    EXPECT_EQ(bass[0].key, 36);
    EXPECT_EQ(bass[1].key, 43);
    EXPECT_EQ(bass[2].key, 43);
    EXPECT_EQ(bass[3].key, 50);
    // Four kicks and eight hats.
    EXPECT_EQ(p->score.tracks[2].notes.size(), 12u);
}

// Each case breaks one spot of the valid song and expects a message that leads to it.
TEST(SongPattern, BadRecordsNameFileRecordAndField) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"\"bpm\": 120", "\"bpm\": 12.5", "tiny.json: top level: field \"bpm\""},
        {"\"chords\": \"C G\", \"rhythm\": \"x---", "\"chords\": \"C Q\", \"rhythm\": \"x---", "pattern \"c\": field \"chords\": unknown chord \"Q\""},
        {"\"kick\"", "\"bonk\"", "pattern \"d\": field \"hits\": unknown drum \"bonk\""},
        {"\"play\": [\"c\"", "\"play\": [\"zz\"", "section 0 (\"a\"): field \"play\": unknown pattern \"zz\""},
        {"\"track\": \"keys\"", "\"track\": \"nope\"", "pattern \"c\": field \"track\""},
    };
    for (const Case& c : cases) {
        std::string text = tinySong;
        size_t at = text.find(c.from);
        // A change to the song text that loses the match stops the test here, before replace would
        // throw on npos.
        ASSERT_NE(at, std::string::npos) << c.from;
        // Only the first match is replaced, so the search text must first occur in the record the
        // message names.
        text.replace(at, std::string(c.from).size(), c.to);
        std::string error;
        EXPECT_FALSE(game::SongPattern::Parse(text, "tiny.json", error)) << c.to;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Each value is valid JSON of the wrong type, such as an object for a bar count; Parse must return
// an error rather than let an exception out.
TEST(SongPattern, FieldsOfTheWrongKindAreRefusedNotThrown) {
    const char* cases[][2] = {
        {"\"tail\": 0.5", "\"tail\": \"long\""},
        {"\"track\": \"keys\", \"bars\": 1, \"chords\"", "\"track\": \"keys\", \"bars\": {}, \"chords\""},
        {"\"octave\": 2", "\"octave\": [2]"},
        {"\"drums\": true", "\"drums\": \"yes\""},
        {"\"rhythm\": \"x.x.x.x.\"", "\"rhythm\": 8"},
    };
    for (const auto& c : cases) {
        std::string text = tinySong;
        const size_t at = text.find(c[0]);
        ASSERT_NE(at, std::string::npos) << c[0];
        text.replace(at, std::string(c[0]).size(), c[1]);
        std::string error;
        EXPECT_FALSE(game::SongPattern::Parse(text, "tiny.json", error)) << c[1];
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with the file name.
        EXPECT_EQ(error.rfind("tiny.json: a field holds the wrong kind of value", 0), 0u) << c[1] << ": " << error;
    }
}

TEST(SongPattern, MelodyLongerThanItsBarsIsRejected) {
    std::string error;
    std::string text = tinySong;
    // Slips pattern "m" in before "d" by replacing the four characters of its key and writing them
    // back at the end. Its note lengths add up to 20, too long for one bar. No section plays "m",
    // so the check has to cover unplayed patterns as well.
    text.replace(text.find("\"d\":"), 4, R"("m": {"track": "keys", "bars": 1, "notes": "C5:16 D5:4"}, "d":)");
    EXPECT_FALSE(game::SongPattern::Parse(text, "tiny.json", error));
    EXPECT_NE(error.find("longer than the pattern"), std::string::npos) << error;
}
