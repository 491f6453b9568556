// The block-by-block forms of the tracker, the stretcher, the warp and the mastering give what
// their whole-sound forms give, whatever the block sizes.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/BeatTracker.h"
#include "engine/audio/Mastering.h"
#include "engine/audio/SampleStream.h"
#include "engine/audio/TimeStretcher.h"
#include "engine/audio/TimeWarper.h"
#include "game/audio/MusicImport.h"
#include "music/MusicTestUtil.h"

namespace {

// Hands the frames on in blocks of the given sizes, in turn.
class BlockStream : public engine::SampleStream {
public:
    // sizes must not be empty, since Read takes turn modulo its length, and each entry must be at
    // least 1 for a read to make progress.
    BlockStream(const engine::AudioData& a, std::vector<int64_t> sizes) : inner(a), sizes(std::move(sizes)) {}
    int frequency() const override { return inner.frequency(); }
    int channels() const override { return inner.channels(); }
    int64_t Read(float* out, int64_t frames) override {
        // Each call uses the next size and wraps at the end of the list, so it may hand back fewer
        // frames than were asked for. With sizes {777, 12345}, three reads of 1024 are cut to 777,
        // 1024 and 777.
        const int64_t n = std::min(frames, sizes[turn++ % sizes.size()]);
        return inner.Read(out, n);
    }
    // turn is left where it is, so a second pass can meet different block sizes from the first.
    bool Rewind() override { return inner.Rewind(); }

private:
    engine::MemorySampleStream inner;
    std::vector<int64_t> sizes;
    size_t turn = 0;
};

}  // namespace

TEST(Streaming, BeatFeedInAnyBlocksTracksAsTheWholeSong) {
    const engine::AudioData song = musictest::DrumLoop(musictest::Drums::Rock, 123.0, 0.21, 40.0);
    const std::vector<float> mono = song.Mono();
    const engine::BeatTrack whole = engine::BeatTracker::Track(mono, song.frequency);
    // Without a found grid the comparisons below could hold between two empty results.
    ASSERT_TRUE(whole.grid.found);
    for (size_t block : {size_t{1}, size_t{511}, size_t{1024}, size_t{44100}}) {
        SCOPED_TRACE(block);
        engine::BeatFeed feed(song.frequency);
        for (size_t at = 0; at < mono.size(); at += block) feed.Add(mono.data() + at, std::min(block, mono.size() - at));
        const engine::BeatTrack fed = engine::BeatTracker::Track(feed);
        ASSERT_EQ(fed.beats.size(), whole.beats.size());
        for (size_t i = 0; i < fed.beats.size(); ++i) EXPECT_NEAR(fed.beats[i], whole.beats[i], 1e-9) << i;
        EXPECT_NEAR(fed.grid.period, whole.grid.period, 1e-9);
        // The period, 60/123 or about 0.488 s, is given here instead of being found. The same feed
        // serves this second analysis, so Track must leave it usable.
        EXPECT_NEAR(engine::BeatTracker::AnalyzeWithPeriod(feed, 60.0 / 123.0).firstBeat,
                    engine::BeatTracker::AnalyzeWithPeriod(mono, song.frequency, 60.0 / 123.0).firstBeat, 1e-9);
    }
}

TEST(Streaming, StretchAndWarpFromAStreamMatchTheWholeSound) {
    engine::AudioData song = musictest::DrumLoop(musictest::Drums::Metal, 140.0, 0.0, 12.0);
    const std::vector<int64_t> odd{1, 333, 4096, 70000};
    const engine::AudioData stretched = engine::TimeStretcher::Stretch(song, 1.01);
    BlockStream in(song, odd);
    std::vector<float> streamed;
    engine::TimeStretcher::Stretch(in, 1.01, [&](const float* d, int64_t n) { streamed.insert(streamed.end(), d, d + n * song.channels); });
    // Exact equality, with no tolerance: a change that makes rounding depend on where the blocks
    // fall breaks this.
    EXPECT_EQ(streamed, stretched.interleaved);

    // Both columns rise, but the spans between keys change in opposite directions: 4.0 against
    // 4.08 s, then 4.0 against 3.95 s. One span is stretched where the next is squeezed.
    const std::vector<std::pair<double, double>> keys{{2.0, 2.02}, {6.0, 6.1}, {10.0, 10.05}};
    const engine::AudioData warped = engine::TimeWarper::Warp(song, keys, 12.1);
    BlockStream again(song, odd);
    std::vector<float> warpedStream;
    engine::TimeWarper::Warp(again, song.Frames(), keys, 12.1,
                             [&](const float* d, int64_t n) { warpedStream.insert(warpedStream.end(), d, d + n * song.channels); });
    EXPECT_EQ(warpedStream, warped.interleaved);
}

// The streamed master gives the same frames whatever the blocks (and whatever the blocks of
// its trial passes' source), every frame comes out once, and nothing ends above the ceiling.
TEST(Streaming, StreamMasterIsTheSameInAnyBlocks) {
    engine::AudioData song = musictest::DrumLoop(musictest::Drums::Rock, 120.0, 0.0, 20.0);
    // A fifth of the amplitude is about 14 dB down. This comes before Measure, so the loudness
    // handed to the master describes the quiet song.
    for (float& s : song.interleaved) s *= 0.2f;
    const engine::Loudness measured = engine::Mastering::Measure(song);
    const engine::MasteringSettings settings{.ceilingDbtp = -1.0, .compress = false};
    // The audio to master is always pushed through Add; source only gives the master a second way
    // to read the same song.
    auto run = [&](int64_t block, engine::SampleStream* source = nullptr) {
        std::vector<float> out;
        engine::StreamMaster m(song.channels, song.frequency, measured, settings,
                               [&](const float* d, int64_t n) { out.insert(out.end(), d, d + n * song.channels); }, source);
        for (int64_t at = 0; at < song.Frames(); at += block) m.Add(song.interleaved.data() + at * song.channels, std::min<int64_t>(block, song.Frames() - at));
        const engine::MasteringResult r = m.Finish();
        // EXPECT, not ASSERT, as the lambda returns a value and a fatal assertion needs a void
        // function.
        EXPECT_TRUE(r.ok);
        EXPECT_LE(r.limitingDb, settings.maxLimitingDb);
        EXPECT_LE(r.after.truePeakDbtp, settings.ceilingDbtp);
        return out;
    };
    const std::vector<float> whole = run(song.Frames());
    ASSERT_EQ(static_cast<long long>(whole.size()), song.Frames() * song.channels);
    EXPECT_EQ(run(1), whole);
    EXPECT_EQ(run(997), whole);

    BlockStream wholeSource(song, {song.Frames()});
    const std::vector<float> planned = run(song.Frames(), &wholeSource);
    // Only the length is held against the run without a source; planned is the sample-by-sample
    // reference for the runs that have one.
    ASSERT_EQ(planned.size(), whole.size());
    BlockStream oddSource(song, {777, 12345});
    EXPECT_EQ(run(997, &oddSource), planned);
    BlockStream smallSource(song, {1, 333});
    EXPECT_EQ(run(1, &smallSource), planned);
}

// The analysis of a file read block by block is the analysis of the same audio in memory.
TEST(Streaming, ImportAnalysisOfAStreamMatchesTheDecodedSound) {
    const engine::AudioData song = musictest::ClickTrack(100.5, 0.1, 40.0);
    std::string error;
    auto whole = game::MusicImport::Analyze(song, error);
    ASSERT_TRUE(whole) << error;
    BlockStream in(song, {777, 12345});
    auto streamed = game::MusicImport::Analyze(in, error, {}, false);
    ASSERT_TRUE(streamed) << error;
    // bpm must match exactly, stretch to within a few floating-point steps, and the two times to
    // 1e-9.
    EXPECT_EQ(streamed->bpm, whole->bpm);
    EXPECT_DOUBLE_EQ(streamed->stretch, whole->stretch);
    EXPECT_NEAR(streamed->firstBeat, whole->firstBeat, 1e-9);
    EXPECT_NEAR(streamed->seconds, whole->seconds, 1e-9);
}
