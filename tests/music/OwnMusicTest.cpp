// The player's own music as the soundtrack delivers it: names from tags, sub-folders, one song
// per recording, files that cannot be used named once, damaged files played as far as they go,
// and the copy that plays mastered to the built-in songs' loudness.
#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFile.h"
#include "engine/audio/Mastering.h"
#include "engine/core/CachedFile.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Log.h"
#include "game/audio/MusicImport.h"
#include "game/audio/Soundtrack.h"
#include "game/core/NoticeBoard.h"
#include "music/MusicTestUtil.h"
#include "platform/MemoryKeyValueStore.h"

namespace fs = std::filesystem;

namespace {

// One built-in song of a bar, so a load is quick.
void WriteCatalogue(const fs::path& assets) {
    musictest::Write(assets / "music" / "catalogue.json", R"({"songs": ["one.json"]})");
    musictest::Write(assets / "music" / "one.json", R"({"name": "One", "bpm": 120, "category": "Pop", "saveID": 1,
  "tail": 0.1, "tracks": [{"name": "k", "program": 0}],
  "patterns": {"c": {"track": "k", "bars": 1, "chords": "C", "rhythm": "x-------"}},
  "sections": [{"name": "a", "bars": 1, "play": ["c"]}]})");
}

void WriteOgg(const fs::path& p, const engine::AudioData& d) {
    fs::create_directories(p.parent_path());
    std::string error;
    ASSERT_TRUE(engine::AudioFile::WriteOgg(p.string(), d, "", error)) << error;
    musictest::Settle(p);
}

void Tag(const fs::path& p, const std::string& title, const std::string& artist) {
    {
        TagLib::FileRef f(p.c_str());
        ASSERT_FALSE(f.isNull());
        f.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
        f.tag()->setArtist(TagLib::String(artist, TagLib::String::UTF8));
        ASSERT_TRUE(f.save());
    }
    musictest::Settle(p);
}

struct Loaded {
    std::vector<game::Song> own;
    std::deque<std::string> notices;
};

Loaded Load(const fs::path& assets, const fs::path& data) {
    platform::MemoryKeyValueStore store;
    std::string error;
    game::NoticeBoard::Reset();
    auto r = game::Soundtrack::Load(assets.string(), data.string(), store, error);
    EXPECT_TRUE(r) << error;
    Loaded l;
    if (r)
        for (auto& s : r->songs)
            if (s.own) l.own.push_back(s);
    std::sort(l.own.begin(), l.own.end(), [](const game::Song& a, const game::Song& b) { return a.name < b.name; });
    l.notices = game::NoticeBoard::Posted();
    game::NoticeBoard::Reset();
    return l;
}

}  // namespace

// Tags name a song, the file name stands in without them, a sub-folder's file is found; the songs
// are free in their own category, and re-tagging renames a song but keeps its save id.
TEST(OwnMusic, NamedByTagsFoundInSubFoldersAndKeptAcrossRetagging) {
    auto assets = musictest::FreshDir("own-assets");
    auto data = musictest::FreshDir("own-data");
    WriteCatalogue(assets);
    const fs::path tagged = data / "music" / "track01.ogg";
    WriteOgg(tagged, musictest::ClickTrack(100.0, 0.2, 32.0));
    Tag(tagged, "Night Drive", "The Someones");
    WriteOgg(data / "music" / "albums" / "deep" / "late_show.ogg", musictest::ClickTrack(128.0, 0.1, 32.0));

    Loaded first = Load(assets, data);
    ASSERT_EQ(first.own.size(), 2u);
    EXPECT_EQ(first.own[0].name, "Night Drive - The Someones");
    EXPECT_EQ(first.own[1].name, "late show");
    for (const auto& s : first.own) {
        EXPECT_EQ(s.category, game::PossibleTypes::Yours) << s.name;
        EXPECT_GE(s.saveID, game::MusicImport::firstSaveID) << s.name;
    }

    Tag(tagged, "Night Drive (Extended)", "");
    Loaded again = Load(assets, data);
    ASSERT_EQ(again.own.size(), 2u);
    EXPECT_EQ(again.own[0].name, "Night Drive (Extended)");
    EXPECT_EQ(again.own[0].saveID, first.own[0].saveID);
    EXPECT_EQ(again.own[1].saveID, first.own[1].saveID);
    fs::remove_all(assets);
    fs::remove_all(data);
}

// Each file that cannot be used is named on the notice board with its reason at the first
// launch, and not again while it stays as it is.
TEST(OwnMusic, UnusableFileIsNamedOnceWithItsReason) {
    auto assets = musictest::FreshDir("unusable-assets");
    auto data = musictest::FreshDir("unusable-data");
    WriteCatalogue(assets);
    musictest::Write(data / "music" / "broken.mp3", std::string(4096, 'x'));
    musictest::Settle(data / "music" / "broken.mp3");
    WriteOgg(data / "music" / "short.ogg", musictest::ClickTrack(120.0, 0.0, 5.0));
    engine::AudioData silence;
    silence.channels = 1;
    silence.interleaved.assign(44100 * 35, 0.0f);
    WriteOgg(data / "music" / "quiet.ogg", silence);

    Loaded first = Load(assets, data);
    EXPECT_TRUE(first.own.empty());
    const std::vector<std::string> expected = {"\"broken.mp3\" cannot be played: cannot be decoded",
                                               "\"quiet.ogg\" cannot be played: no steady beat",
                                               "\"short.ogg\" cannot be played: too short"};
    std::vector<std::string> posted(first.notices.begin(), first.notices.end());
    std::sort(posted.begin(), posted.end());
    EXPECT_EQ(posted, expected);

    Loaded second = Load(assets, data);
    EXPECT_TRUE(second.notices.empty()) << second.notices.front();

    // Replaced by a usable file under the same name: it plays.
    WriteOgg(data / "music" / "short.ogg", musictest::ClickTrack(120.0, 0.0, 32.0));
    Loaded third = Load(assets, data);
    ASSERT_EQ(third.own.size(), 1u);
    EXPECT_EQ(third.own[0].name, "short");
    fs::remove_all(assets);
    fs::remove_all(data);
}

// Two files of the same audio (a copy, a re-tagged copy in another folder) are one song from
// the very first launch, named after the first of them.
TEST(OwnMusic, IdenticalFilesMakeOneSong) {
    auto assets = musictest::FreshDir("twins-assets");
    auto data = musictest::FreshDir("twins-data");
    WriteCatalogue(assets);
    const fs::path a = data / "music" / "a song.ogg";
    WriteOgg(a, musictest::ClickTrack(110.0, 0.3, 32.0));
    fs::create_directories(data / "music" / "copies");
    fs::copy_file(a, data / "music" / "copies" / "b.ogg");
    Tag(data / "music" / "copies" / "b.ogg", "Another Name", "");
    fs::copy_file(a, data / "music" / "c.ogg");
    musictest::Settle(data / "music" / "c.ogg");
    for (int launch = 0; launch < 2; ++launch) {
        Loaded l = Load(assets, data);
        ASSERT_EQ(l.own.size(), 1u) << "launch " << launch;
        EXPECT_EQ(l.own[0].name, "a song");
    }
    fs::remove_all(assets);
    fs::remove_all(data);
}

// An OGG cut short, or followed by bytes that are no audio, plays as far as it can be read.
TEST(OwnMusic, DamagedOggPlaysUpToWhereItIsReadable) {
    struct Case {
        const char* name;
        double keep;           // share of the file's bytes kept
        std::string trailing;  // bytes added after them
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {"truncated", 0.75, "", 32.0, 38.0},
        {"trailing", 1.0, std::string(5000, '\x5a'), 44.5, 45.5},
        {"truncated and trailing", 0.8, "OggS but not a page", 33.0, 40.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = musictest::FreshDir("damaged");
        const fs::path file = data / "music" / "song.ogg";
        WriteOgg(file, musictest::ClickTrack(120.0, 0.0, 45.0));
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * c.keep));
        musictest::Write(file, bytes + c.trailing);
        musictest::Settle(file);
        const std::string cache = (data / "cache").string();
        auto entries = game::MusicImport::Scan(data.string(), cache, {});
        ASSERT_EQ(entries.size(), 1u);
        ASSERT_TRUE(game::MusicImport::Prepare(entries[0], cache, {}));
        auto clip = engine::AudioClip::Load(entries[0].audio);
        ASSERT_TRUE(clip);
        EXPECT_GE(clip->length(), c.minSeconds);
        EXPECT_LE(clip->length(), c.maxSeconds);
        EXPECT_EQ(entries[0].analysis.bpm, 120);
        fs::remove_all(data);
    }
}

// The copy that plays reaches -9 LUFS with its true peak under -1 dBTP, or stays quieter by what
// its record says where the limiter would have to take more than 4 dB.
TEST(OwnMusic, PreparedCopyIsMasteredToTheTarget) {
    struct Case {
        const char* name;
        engine::AudioData audio;
    };
    auto scaled = [](engine::AudioData d, float g) {
        for (float& s : d.interleaved) s *= g;
        return d;
    };
    const Case cases[] = {
        {"quiet drums", scaled(musictest::DrumLoop(musictest::Drums::Rock, 120.0, 0.0, 40.0), 0.1f)},
        {"loud drums", scaled(musictest::DrumLoop(musictest::Drums::Metal, 140.0, 0.0, 40.0), 0.9f)},
        {"sparse clicks", musictest::ClickTrack(100.0, 0.0, 40.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = musictest::FreshDir("master");
        WriteOgg(data / "music" / "song.ogg", c.audio);
        const std::string cache = (data / "cache").string();
        auto entries = game::MusicImport::Scan(data.string(), cache, {});
        ASSERT_EQ(entries.size(), 1u);
        ASSERT_TRUE(game::MusicImport::Prepare(entries[0], cache, {}));
        std::string error;
        auto prepared = engine::AudioFile::Read(entries[0].audio, error);
        ASSERT_TRUE(prepared) << error;
        const engine::Loudness l = engine::Mastering::Measure(*prepared);
        const auto& a = entries[0].analysis;
        EXPECT_LE(l.truePeakDbtp, -1.0) << "before encoding " << a.truePeakDbtp << ", gain " << a.gainDb << ", limiting "
                                         << a.limitingDb;
        EXPECT_NEAR(l.integratedLufs, -9.0 - a.shortfallLu, 0.6);
        EXPECT_LE(a.limitingDb, 4.05);
        if (a.shortfallLu <= 0.05) {
            EXPECT_NEAR(l.integratedLufs, -9.0, 0.6);
        }
        fs::remove_all(data);
    }
}

// The index keeps what failed under the file's path in the music folder; a path that leaves the
// folder is refused with one line.
TEST(OwnMusic, IndexKeepsFailuresAndRefusesPathsOutOfTheFolder) {
    auto data = musictest::FreshDir("index");
    const std::string cache = (data / "cache").string();
    game::MusicImport::Index index;
    index.files["albums/one.ogg"] = {10, 20, 0x1234, ""};
    index.files["bad.mp3"] = {5, 6, 0, "cannot be decoded"};
    index.files["quiet.ogg"] = {7, 8, 0x99, "no steady beat"};
    ASSERT_TRUE(game::MusicImport::WriteIndex(cache, index));
    const auto back = game::MusicImport::ReadIndex(cache);
    ASSERT_EQ(back.files.size(), 3u);
    EXPECT_EQ(back.files.at("albums/one.ogg").identity, 0x1234u);
    EXPECT_EQ(back.files.at("bad.mp3").failure, "cannot be decoded");
    EXPECT_EQ(back.files.at("quiet.ogg").identity, 0x99u);
    EXPECT_EQ(back.files.at("quiet.ogg").failure, "no steady beat");

    const fs::path file = fs::path(game::MusicImport::ImportsDir(cache)) / game::MusicImport::indexFile;
    for (const char* name : {"../outside.ogg", "/etc/passwd", "a/../../b.ogg"}) {
        SCOPED_TRACE(name);
        musictest::Write(file, std::string(R"({"version": 2, "songs": {}, "files": {")") + name +
                                   R"(": {"size": 1, "mtime": 2, "identity": "0000000000001234"}}})");
        engine::Log::BeginCapture();
        EXPECT_TRUE(game::MusicImport::ReadIndex(cache).files.empty());
        EXPECT_EQ(engine::Log::EndCapture().size(), 1u);
    }
    fs::remove_all(data);
}

namespace {

// A launch that takes the song list first and then each import analysed behind it, in turn.
struct Background {
    std::unique_ptr<game::Soundtrack> st;
    game::Soundtrack::Result list;
    std::vector<game::Soundtrack::Result::Later> imports;  // the entries analysed after the list
    std::deque<std::string> noticesAtList;                  // posted by the time the list was taken
};

Background Begin(const fs::path& assets, const fs::path& data) {
    Background b;
    std::string error;
    game::NoticeBoard::Reset();
    b.st = game::Soundtrack::Begin(assets.string(), data.string(), error, 2);
    EXPECT_TRUE(b.st) << error;
    if (!b.st) return b;
    b.list = b.st->List();
    b.noticesAtList = game::NoticeBoard::Posted();
    for (const auto& l : b.list.later)
        if (l.import) b.imports.push_back(l);
    return b;
}

// Takes the import of `l` once its work is done: its song, or nullopt when its entry goes.
std::optional<game::Song> Take(Background& b, const game::Soundtrack::Result::Later& l) {
    b.st->WaitJob(l.job);
    game::Song s;
    if (!b.st->TakeImport(l.job, s)) return std::nullopt;
    return s;
}

}  // namespace

// New files do not hold the song list back: each has its place from the start, named from its
// tags, unplayable and with no save id; once analysed it joins with its music and save id, a
// second copy of the same audio goes, and a file that cannot be used goes and is named once.
// What was learnt is kept: the next launch lists them all at once, as the same songs.
TEST(OwnMusic, NewFilesJoinTheListInTheBackgroundOrGo) {
    auto assets = musictest::FreshDir("late-assets");
    auto data = musictest::FreshDir("late-data");
    WriteCatalogue(assets);
    const fs::path music = data / "music";
    WriteOgg(music / "c known.ogg", musictest::ClickTrack(128.0, 0.1, 32.0));
    ASSERT_EQ(Load(assets, data).own.size(), 1u);

    WriteOgg(music / "a new.ogg", musictest::ClickTrack(100.0, 0.2, 32.0));
    Tag(music / "a new.ogg", "Fresh", "Someone");
    fs::create_directories(music / "b");
    fs::copy_file(music / "a new.ogg", music / "b" / "copy.ogg");
    musictest::Settle(music / "b" / "copy.ogg");
    WriteOgg(music / "d short.ogg", musictest::ClickTrack(120.0, 0.0, 5.0));

    Background b = Begin(assets, data);
    ASSERT_TRUE(b.st);
    // One built-in song, then the imports in path order: a, b/copy, c (from the cache), d.
    ASSERT_EQ(b.list.songs.size(), 5u);
    const std::vector<std::string> names = {"Fresh - Someone", "Fresh - Someone", "c known", "d short"};
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(b.list.songs[i + 1].name, names[i]) << i;
    const game::Song& known = b.list.songs[3];
    EXPECT_TRUE(known.song);
    EXPECT_GE(known.saveID, game::MusicImport::firstSaveID);
    ASSERT_EQ(b.imports.size(), 3u);
    const std::vector<int> places = {1, 2, 4};
    for (size_t k = 0; k < places.size(); ++k) {
        const game::Song& waiting = b.list.songs[static_cast<size_t>(places[k])];
        EXPECT_EQ(b.imports[k].song, places[k]);
        EXPECT_FALSE(waiting.song) << k;
        EXPECT_EQ(waiting.saveID, game::MusicImport::pendingSaveID) << k;
        EXPECT_EQ(waiting.category, game::PossibleTypes::Yours) << k;
    }
    EXPECT_TRUE(b.noticesAtList.empty()) << b.noticesAtList.front();

    std::optional<game::Song> fresh = Take(b, b.imports[0]);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->name, "Fresh - Someone");
    EXPECT_TRUE(fresh->song);
    EXPECT_EQ(fresh->bpm, 100);
    EXPECT_GE(fresh->saveID, game::MusicImport::firstSaveID);
    EXPECT_NE(fresh->saveID, known.saveID);
    EXPECT_FALSE(Take(b, b.imports[1])) << "a copy of the same audio";
    EXPECT_FALSE(Take(b, b.imports[2])) << "too short";
    const std::deque<std::string> posted = game::NoticeBoard::Posted();
    EXPECT_EQ(std::vector<std::string>(posted.begin(), posted.end()),
              std::vector<std::string>{"\"d short.ogg\" cannot be played: too short"});
    b.st.reset();

    Background next = Begin(assets, data);
    ASSERT_TRUE(next.st);
    EXPECT_TRUE(next.imports.empty());
    ASSERT_EQ(next.list.songs.size(), 3u);
    EXPECT_EQ(next.list.songs[1].name, "Fresh - Someone");
    EXPECT_EQ(next.list.songs[1].saveID, fresh->saveID);
    EXPECT_EQ(next.list.songs[2].saveID, known.saveID);
    EXPECT_TRUE(next.noticesAtList.empty()) << next.noticesAtList.front();
    fs::remove_all(assets);
    fs::remove_all(data);
}

// Two copies of new audio at a first launch: the copy listed first is the song (under its own
// name), whichever of the two the workers claimed first, and the other entry goes.
TEST(OwnMusic, CopiesFoundInTheBackgroundAreOneSongInTheFirstPlace) {
    auto assets = musictest::FreshDir("late-twins-assets");
    auto data = musictest::FreshDir("late-twins-data");
    WriteCatalogue(assets);
    const fs::path music = data / "music";
    WriteOgg(music / "one.ogg", musictest::ClickTrack(110.0, 0.3, 32.0));
    for (const char* copy : {"three.ogg", "two.ogg"}) {
        fs::copy_file(music / "one.ogg", music / copy);
        musictest::Settle(music / copy);
    }
    Background b = Begin(assets, data);
    ASSERT_TRUE(b.st);
    ASSERT_EQ(b.imports.size(), 3u);
    // Taken in list order, as the game takes them.
    std::optional<game::Song> first = Take(b, b.imports[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "one");
    EXPECT_FALSE(Take(b, b.imports[1]));
    EXPECT_FALSE(Take(b, b.imports[2]));
    fs::remove_all(assets);
    fs::remove_all(data);
}

// A known file re-tagged: its audio is identified again and its analysis taken from the cache
// (the prepared copy is not made again), under its new name and with its old save id.
TEST(OwnMusic, RetaggedKnownFileJoinsWithItsOldSaveIDWithoutAnalysis) {
    auto assets = musictest::FreshDir("retag-assets");
    auto data = musictest::FreshDir("retag-data");
    WriteCatalogue(assets);
    const fs::path song = data / "music" / "song.ogg";
    WriteOgg(song, musictest::ClickTrack(100.0, 0.2, 32.0));
    Loaded first = Load(assets, data);
    ASSERT_EQ(first.own.size(), 1u);
    const fs::path imports = game::MusicImport::ImportsDir(game::Soundtrack::CacheDir(data.string()));
    std::map<fs::path, fs::file_time_type> made;
    for (const auto& f : fs::directory_iterator(imports)) made[f.path()] = fs::last_write_time(f.path());

    Tag(song, "Renamed", "");
    Background b = Begin(assets, data);
    ASSERT_TRUE(b.st);
    ASSERT_EQ(b.imports.size(), 1u);
    std::optional<game::Song> s = Take(b, b.imports[0]);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "Renamed");
    EXPECT_EQ(s->saveID, first.own[0].saveID);
    for (const auto& [path, time] : made)
        if (path.filename() != game::MusicImport::indexFile) {
            EXPECT_EQ(fs::last_write_time(path), time) << path;
        }
    fs::remove_all(assets);
    fs::remove_all(data);
}

// A quit while new files are analysed: the analyses under way stop within a block (neither of the
// 40-second files is finished), no prepared copy, record or verdict is kept of a file not
// finished, and the next launch imports them whole.
TEST(OwnMusic, QuitDuringAnalysisKeepsNothingHalfMade) {
    auto assets = musictest::FreshDir("quit-assets");
    auto data = musictest::FreshDir("quit-data");
    WriteCatalogue(assets);
    for (int i = 0; i < 2; ++i)
        WriteOgg(data / "music" / ("song" + std::to_string(i) + ".ogg"), musictest::ClickTrack(96.0 + 8 * i, 0.1, 40.0));
    {
        Background b = Begin(assets, data);
        ASSERT_TRUE(b.st);
        ASSERT_EQ(b.imports.size(), 2u);
        // Once the first file's reading is under way.
        while (b.st->JobProgress(b.imports[0].job) == 0.0f && !b.st->JobDone(b.imports[0].job)) std::this_thread::yield();
        b.st->Cancel();
    }
    const fs::path cache = game::Soundtrack::CacheDir(data.string());
    const auto index = game::MusicImport::ReadIndex(cache);
    for (const auto& [name, file] : index.files) EXPECT_TRUE(file.failure.empty()) << name << ": " << file.failure;
    std::error_code none;
    for (const auto& f : fs::directory_iterator(game::MusicImport::ImportsDir(cache), none)) {
        EXPECT_NE(f.path().extension(), ".ogg") << f.path();
        EXPECT_EQ(f.path().filename().string().find(engine::DurableFile::tempMarker), std::string::npos) << f.path();
    }
    Loaded again = Load(assets, data);
    ASSERT_EQ(again.own.size(), 2u);
    for (const auto& s : again.own) EXPECT_TRUE(s.song) << s.name;
    EXPECT_TRUE(again.notices.empty()) << again.notices.front();
    fs::remove_all(assets);
    fs::remove_all(data);
}
