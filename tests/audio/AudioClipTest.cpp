// Loading clips: whole decoding and streaming from disk give the same sound; bad files and bad
// samples give no clip and one clear log line.
#include <gmock/gmock.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "audio/AudioFixture.h"
#include "engine/core/Log.h"

using engine::Audio;
using engine::AudioClip;
using engine::AudioLoadMode;
using engine::AudioSource;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own and the means to write sound files into it, on top of
// the clean audio engine from AudioTest.
class AudioClipFiles : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        dir = fs::temp_directory_path() /
              ("beatroll-audio-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was cut short may have left files here, and the folder's name is the same
        // every time.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The engine goes down before the files are deleted, so no streaming clip is still using
        // them.
        AudioTest::TearDown();
        fs::remove_all(dir);
    }
    // 16-bit PCM WAV, interleaved.
    static void WriteWav(const fs::path& path, int frequency, int channels, const std::vector<float>& samples) {
        std::ofstream f(path, std::ios::binary);
        // WAV fields are little-endian, which is the order a little-endian host writes these raw
        // bytes in.
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        const auto bytes = static_cast<uint32_t>(samples.size() * 2);
        f.write("RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and
        // 8 for the data header make 36. The full header is thus 44 bytes, a number the bad-file
        // test relies on.
        u32(36 + bytes);
        f.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(static_cast<uint16_t>(channels));
        u32(static_cast<uint32_t>(frequency));
        // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
        u32(static_cast<uint32_t>(frequency * channels * 2));
        u16(static_cast<uint16_t>(channels * 2));
        u16(16);
        f.write("data", 4);
        u32(bytes);
        for (float s : samples) {
            // The clamp keeps values outside -1 … 1 from overflowing 16 bits; 1.0 becomes 32767
            // and -1.0 becomes -32767.
            auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
            f.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    // A stereo sweep, different in each channel, so any misplaced frame shows.
    static std::vector<float> Sweep(int frequency, float seconds) {
        // Two values per frame: 1.5 s at 44100 Hz is 66150 frames and 132300 values.
        std::vector<float> v(static_cast<size_t>(seconds * frequency) * 2);
        for (size_t i = 0; i < v.size() / 2; ++i) {
            float t = static_cast<float>(i) / frequency;
            // The phase grows with t squared, so the pitch rises as 200 + 80t Hz, from 200 Hz to
            // 1160 Hz after 12 s. The right channel stays near 330 Hz.
            v[i * 2] = 0.4f * std::sin(2.0f * std::numbers::pi_v<float> * (200.0f + 40.0f * t) * t);
            v[i * 2 + 1] = 0.3f * std::sin(2.0f * std::numbers::pi_v<float> * 330.0f * t + t);
        }
        return v;
    }
    fs::path dir;
};

TEST_F(AudioClipFiles, AudioClipLoadsWavWithItsProperties) {
    WriteWav(dir / "coin.wav", 44100, 2, Sweep(44100, 1.5f));
    auto clip = AudioClip::Load((dir / "coin.wav").string());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "coin");
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_EQ(clip->channels(), 2);
    // Counted per channel: 1.5 * 44100, not the 132300 values in the file.
    EXPECT_EQ(clip->samples(), 66150);
    EXPECT_NEAR(clip->length(), 1.5f, 1e-6f);
    EXPECT_FALSE(clip->streamed());  // short: decoded whole
}

TEST_F(AudioClipFiles, AudioClipLongFilesStreamByDefault) {
    // 12 s is long enough to stream when no mode is given, while the 1.5 s clip above is decoded
    // whole.
    WriteWav(dir / "song.wav", 8000, 1, std::vector<float>(8000 * 12, 0.1f));
    auto clip = AudioClip::Load((dir / "song.wav").string());
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->streamed());
    EXPECT_NEAR(clip->length(), 12.0f, 1e-6f);
}

TEST_F(AudioClipFiles, AudioClipStreamingSoundsTheSameAsWholeDecoding) {
    constexpr int frequency = 22050;
    WriteWav(dir / "song.wav", frequency, 2, Sweep(frequency, 12.0f));
    auto play = [this](AudioLoadMode mode) {
        // Both runs must start from the same engine state, without the source of the run before,
        // for the captures to match value by value.
        engine::FrameLoop::Reset();
        auto clip = AudioClip::Load((dir / "song.wav").string(), {.mode = mode});
        EXPECT_TRUE(clip);
        // ASSERT_TRUE cannot be used in a lambda that returns a value, so a missing clip is
        // reported above and gives an empty capture.
        if (!clip) return std::vector<float>{};
        EXPECT_EQ(clip->streamed(), mode == AudioLoadMode::Stream);
        AudioSource* s = Source(clip);
        s->SetPitch(1.3f);  // reads between samples and across block edges
        Audio::BeginCapture();
        s->Play();
        Frames(90);
        s->SetTime(7.3f);  // a seek far ahead
        Frames(60);
        s->SetTime(11.5f);  // past the end and round again
        // One second at pitch 1.3 from 11.5 reaches 12.8, past the 12 s end, so with looping on it
        // wraps to 0.8.
        s->SetLoop(true);
        Frames(60);
        s->SetTime(2.0f);  // back
        Frames(30);
        // 30 frames are half a second, in which the clip advances 0.65 s to 2.65.
        EXPECT_NEAR(s->time(), 2.0f + 1.3f * 0.5f, 1e-3f);
        return Audio::EndCapture();
    };
    auto whole = play(AudioLoadMode::DecodeWhole);
    auto streamed = play(AudioLoadMode::Stream);
    ASSERT_EQ(whole.size(), streamed.size());
    ASSERT_FALSE(whole.empty());
    size_t differing = 0;
    // Counts unequal samples so that a failure prints one number and not two long vectors. The
    // match must be exact, with no tolerance.
    for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != streamed[i];
    EXPECT_EQ(differing, 0u);
    float peak = 0.0f;
    for (float v : streamed) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.3f);  // not two silences
}

// Music that could not be cached plays from its encoded bytes in memory, streamed or decoded
// whole, exactly as from its file.
TEST_F(AudioClipFiles, AudioClipFromMemorySoundsTheSameAsFromItsFile) {
    constexpr int frequency = 22050;
    WriteWav(dir / "song.wav", frequency, 2, Sweep(frequency, 12.0f));
    std::ifstream in(dir / "song.wav", std::ios::binary);
    // Held by shared pointer as encoded file bytes, header included; both modes below decode from
    // this one copy.
    auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    auto play = [this](const std::shared_ptr<AudioClip>& clip) {
        engine::FrameLoop::Reset();
        AudioSource* s = Source(clip);
        Audio::BeginCapture();
        s->Play();
        Frames(60);
        s->SetTime(9.5f);
        Frames(40);
        return Audio::EndCapture();
    };
    for (AudioLoadMode mode : {AudioLoadMode::DecodeWhole, AudioLoadMode::Stream}) {
        auto fromFile = AudioClip::Load((dir / "song.wav").string(), {.mode = mode});
        auto fromMemory = AudioClip::FromEncoded("song", bytes, {.mode = mode});
        ASSERT_TRUE(fromFile && fromMemory);
        EXPECT_EQ(fromMemory->streamed(), mode == AudioLoadMode::Stream);
        EXPECT_EQ(fromMemory->samples(), fromFile->samples());
        EXPECT_EQ(fromMemory->name(), "song");
        auto a = play(fromFile);
        auto b = play(fromMemory);
        // Two empty captures would be equal too.
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, b);
    }
    engine::Log::BeginCapture();
    // Bytes that are no known format follow the same rule as a bad file: no clip and a single
    // line.
    EXPECT_FALSE(AudioClip::FromEncoded("junk", std::make_shared<const std::string>("not audio")));
    EXPECT_EQ(engine::Log::EndCapture().size(), 1u);
}

TEST_F(AudioClipFiles, AudioClipStreamWhoseFileWentAwayPlaysSilence) {
    WriteWav(dir / "song.wav", 8000, 1, std::vector<float>(8000 * 12, 0.5f));
    auto clip = AudioClip::Load((dir / "song.wav").string());
    // The clip must be a streamed one, since samples decoded whole would play on without the file.
    ASSERT_TRUE(clip && clip->streamed());
    fs::remove(dir / "song.wav");
    // Begins before the source is made, so the line is caught whether it comes from setting the
    // clip, from playing or from a later frame.
    engine::Log::BeginCapture();
    AudioSource* s = Source(clip);
    s->Play();
    Audio::BeginCapture();
    Frames(30);
    auto out = Audio::EndCapture();
    auto lines = engine::Log::EndCapture();
    EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("song.wav")));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    EXPECT_NEAR(s->time(), 0.5f, 1e-4f);  // the clock still runs
}

TEST_F(AudioClipFiles, AudioClipBadFilesGiveNoClipAndOneLine) {
    WriteWav(dir / "good.wav", 8000, 1, std::vector<float>(800, 0.1f));
    std::string good;
    {
        std::ifstream in(dir / "good.wav", std::ios::binary);
        // The empty braces stand for the end-of-stream iterator.
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* file;
        std::string bytes;
    };
    // The first 20 bytes stop just before the format fields. The first 44 are a complete header
    // that promises 1600 bytes of sound with none following.
    std::vector<Case> cases = {
        {"missing.ogg", ""},
        {"empty.wav", ""},
        {"text.ogg", "this is not a sound file at all\n"},
        {"truncated.wav", good.substr(0, 20)},
        {"nodata.wav", good.substr(0, 44)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::path path = dir / c.file;
        // The missing file is the one case that must not be created; an empty file is a case of
        // its own.
        if (std::string(c.file) != "missing.ogg") std::ofstream(path, std::ios::binary) << c.bytes;
        engine::Log::BeginCapture();
        auto clip = AudioClip::Load(path.string());
        auto lines = engine::Log::EndCapture();
        EXPECT_FALSE(clip);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], testing::HasSubstr(c.file));
    }
    engine::Log::BeginCapture();
    EXPECT_FALSE(AudioClip::Load(dir.string()));  // a folder
    EXPECT_EQ(engine::Log::EndCapture().size(), 1u);
}

TEST_F(AudioTest, AudioClipFromSamplesChecksItsArguments) {
    struct Case {
        int frequency, channels;
        size_t values;
    };
    // In turn: no frequency, no channels, 101 values that do not divide into stereo frames, no
    // values at all, and a negative frequency.
    for (Case c : {Case{0, 1, 100}, Case{48000, 0, 100}, Case{48000, 2, 101}, Case{48000, 1, 0}, Case{-5, 1, 10}}) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz " << c.channels << " ch " << c.values);
        engine::Log::BeginCapture();
        EXPECT_FALSE(AudioClip::FromSamples("bad", c.frequency, c.channels, std::vector<float>(c.values, 0.1f)));
        EXPECT_EQ(engine::Log::EndCapture().size(), 1u);
    }
    auto surround = AudioClip::FromSamples("six", 48000, 6, std::vector<float>(600, 0.25f));
    ASSERT_TRUE(surround);
    EXPECT_EQ(surround->channels(), 6);
    // 600 values over 6 channels are 100 frames.
    EXPECT_EQ(surround->samples(), 100);
    auto nan = AudioClip::FromSamples("nan", 48000, 1, {0.1f, std::nanf(""), 0.2f});
    ASSERT_TRUE(nan);
    EXPECT_EQ(nan->data()[1], 0.0f);  // a bad value plays as silence, not as noise
}

}  // namespace
