/*
 * Turns the audio files in the music folder into playable songs. Scan lists the files and matches
 * them with the index; Prepare then gives each entry an identity, drops duplicates, and either
 * takes the cached record and copy or runs Analyze and encodes a new copy. Analyze measures the
 * tempo, brings the audio onto a whole tempo where needed and masters it on the way to the
 * encoder. AssignSaveIDs needs the save hashes that Prepare sets, and ToSong copies the finished
 * entry. Cache files are named by content and sidecar, so a change to either leads to a new
 * record.
 */
#include "game/audio/MusicImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include <chrono>
#include <cstdlib>
#include <limits>

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioTags.h"
#include "engine/audio/BeatTracker.h"
#include "engine/audio/Mastering.h"
#include "engine/audio/SampleStream.h"
#include "engine/audio/TimeStretcher.h"
#include "engine/audio/TimeWarper.h"
#include "engine/core/CachedFile.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Log.h"
#include "game/audio/ContentHash.h"
#include "game/core/JsonReader.h"
#include "game/core/NoticeBoard.h"

namespace game {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// "my_song-01.ogg" becomes "my song 01". The filter takes unsigned bytes, so the bytes of UTF-8
// letters (0x80 and up) are kept and only control characters are dropped.
std::string TitleOf(const fs::path& p) {
    std::string t = p.stem().string();
    for (char& c : t)
        if (c == '_' || c == '-') c = ' ';
    t.erase(std::remove_if(t.begin(), t.end(), [](unsigned char c) { return c < 0x20; }), t.end());
    return t.empty() ? "Untitled" : t;
}

// "Title - Artist" from the tags; the file name stands in for a missing title.
std::string NameOf(const fs::path& p) {
    const engine::AudioTags tags = engine::AudioTags::Read(p.string());
    const std::string title = tags.title.empty() ? TitleOf(p) : tags.title;
    return tags.artist.empty() ? title : title + " - " + tags.artist;
}

// A path inside the music folder as the index keeps it: relative, "/" between folders, no "..".
bool SafeRelative(const std::string& name) {
    const fs::path p(name);
    // The root name is tested apart from absoluteness because a Windows path such as "C:song.ogg"
    // has a drive but is not absolute.
    if (name.empty() || p.is_absolute() || p.has_root_name()) return false;
    return std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".." || part == "."; });
}

// The sidecar's overrides; a bad sidecar is ignored with one log line.
void ReadSidecar(const fs::path& file, MusicImport::Entry& e, std::string& text) {
    // The sidecar shares the audio file's stem, so "a.ogg" and "a.mp3" in one folder both read
    // "a.json".
    fs::path side = file;
    side.replace_extension(".json");
    auto content = ReadAll(side);
    if (!content) return;
    json j = json::parse(*content, nullptr, false);
    // Undoes the overrides already taken, so a sidecar counts as a whole or not at all. The title
    // needs no reset, since it is read after the last check that can fail. `text` is not set
    // either, so the cache key is the same as without a sidecar.
    auto bad = [&](const std::string& what) {
        engine::Log::Warning("music import: {}: {}; the sidecar is ignored", side.filename().string(), what);
        e.bpm.reset();
        e.beatOffset.reset();
        e.category.reset();
    };
    // A parse error does not throw here: it gives a discarded value, which is not an object and
    // ends in this same branch.
    if (!j.is_object()) return bad("not a JSON object");
    if (auto b = j.find("bpm"); b != j.end()) {
        if (!b->is_number_integer() || *b < SongCatalogue::minBpm || *b > SongCatalogue::maxBpm)
            return bad("\"bpm\" must be a whole number of beats per minute");
        e.bpm = b->get<int>();
    }
    if (auto o = j.find("beatOffset"); o != j.end()) {
        if (!o->is_number() || !std::isfinite(o->get<double>()) || std::fabs(o->get<double>()) > 1000.0)
            return bad("\"beatOffset\" must be a number of beats");
        e.beatOffset = o->get<float>();
    }
    if (auto c = j.find("category"); c != j.end()) {
        if (*c == "Pop") e.category = PossibleTypes::Pop;
        else if (*c == "EDM") e.category = PossibleTypes::EDM;
        else return bad("\"category\" must be \"Pop\" or \"EDM\"");
    }
    if (auto n = j.find("name"); n != j.end() && n->is_string() && !n->get<std::string>().empty())
        e.title = n->get<std::string>();
    // The whole text goes into the cache key through KeyOf, so any edit, even one of the name
    // alone, makes Prepare look for a new record.
    text = *content;
}

}  // namespace

bool MusicImport::IsAudioFile(const std::string& path) {
    // Lower case first, so "SONG.MP3" is accepted too. Only the extension is looked at; whether
    // the content decodes is found out in Prepare.
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ogg" || ext == ".oga" || ext == ".flac" || ext == ".wav" || ext == ".mp3" || ext == ".opus";
}

namespace {

std::optional<engine::CachedFile::Facts> FactsOf(const fs::path& p) { return engine::CachedFile::FactsOf(p); }

// Scan compares this with the files' mtimeNs, so both must use the same epoch and unit.
long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Exactly 16 hex digits fit a 64-bit value, so stoull can neither overflow nor throw after this
// check. Anything else gives nothing.
std::optional<uint64_t> ParseHex(const json& j) {
    if (!j.is_string()) return std::nullopt;
    const std::string& t = j.get_ref<const std::string&>();
    if (t.size() != 16 || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    return std::stoull(t, nullptr, 16);
}

std::string Hex(uint64_t v) { return fmt::format("{:016x}", v); }

// Records named before identities existed: 16 hex digits and ".json".
bool IsLegacyRecordName(const std::string& n) {
    // 16 digits and 5 characters of ".json" make 21. Names made by KeyOf have "-" after the
    // digits, so they do not match.
    return n.size() == 21 && n.compare(16, 5, ".json") == 0 &&
           std::all_of(n.begin(), n.begin() + 16, [](unsigned char c) { return std::isxdigit(c); });
}

// The whole-file hash and key the cache used for a file before identities existed.
std::optional<uint64_t> LegacyHash(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    ContentHash h;
    std::vector<char> buffer(1 << 20);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually comes up short and sets the fail state, so the bytes it did
        // deliver are hashed before the loop tests the stream. The hash takes one byte after
        // another, so the block size does not affect the result.
        h.Add(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
    }
    return h.value;
}

void PostCacheFailure(int error) { NoticeBoard::Post("Songs cannot be cached: " + engine::DurableFile::Reason(error)); }

// Loudness of an encoded copy, decoded in blocks.
engine::Loudness EncodedLoudness(const std::string& bytes) {
    // A copy that cannot be decoded gives a default Loudness and no error to the caller.
    std::string error;
    auto decoder = engine::AudioDecoder::OpenMemory(std::make_shared<const std::string>(bytes), error);
    if (!decoder) return {};
    engine::LoudnessMeter meter(decoder->channels(), decoder->frequency());
    // Read counts frames while the buffer holds samples, hence the factor of the channels.
    std::vector<float> block(static_cast<size_t>(1 << 15) * static_cast<size_t>(decoder->channels()));
    for (int64_t got; (got = decoder->Read(block.data(), 1 << 15)) > 0;) meter.Add(block.data(), got);
    return meter.Result();
}

// A stream that ends at once when `stop` is set, so a long analysis stops within a block.
// It also tells how far the work is: from `from` toward 1 as `expected` frames are read.
class StoppableStream : public engine::SampleStream {
public:
    // Keeps only a reference and a pointer, so the wrapped stream and the flag must outlive this
    // object. A null flag means the stream cannot be stopped.
    StoppableStream(engine::SampleStream& in, const std::atomic<bool>* stop) : in(in), stop(stop) {}
    int frequency() const override { return in.frequency(); }
    int channels() const override { return in.channels(); }
    int64_t Read(float* out, int64_t frames) override {
        // A stop looks like a normal end of the audio to the reader. Whoever uses the result must
        // therefore ask Stopped() afterwards, as Prepare does, or a cut-off song would pass for a
        // whole one.
        if (Stopped()) return 0;
        const int64_t got = in.Read(out, frames);
        // Rewind does not reset this count, so it runs on over several passes and `expected` must
        // cover all of them.
        read += got;
        if (progress && expected > 0) {
            const float p = from + (1.0f - from) * static_cast<float>(static_cast<double>(read) / static_cast<double>(expected));
            // The shown value only rises, and it stays at 0.99 when further attempts read more
            // than expected. Starting from 0.25 with half of the frames read, p is 0.25 + 0.75 *
            // 0.5 = 0.625.
            if (p > progress->load()) progress->store(std::min(0.99f, p));
        }
        return got;
    }
    bool Rewind() override { return !Stopped() && in.Rewind(); }
    bool Stopped() const { return stop && stop->load(); }
    // Zero expected frames (length unknown) switch the reporting off, and the progress stays where
    // it was.
    void Tell(std::atomic<float>* to, float start, int64_t frames) {
        progress = to;
        from = start;
        expected = frames;
    }

private:
    engine::SampleStream& in;
    const std::atomic<bool>* stop;
    std::atomic<float>* progress = nullptr;
    float from = 0.0f;
    int64_t expected = 0;
    int64_t read = 0;
};

// The share of an import's preparation that finding its identity takes (one of about four reads).
constexpr float kIdentityShare = 0.25f;
// Reads of the file an analysis takes: the tracker's pass and the pass that makes the copy.
constexpr int64_t kAnalysisReads = 2;

}  // namespace

// The hash goes on from the identity instead of the usual start value, then takes in the sidecar
// text and the version. Raising the version therefore leaves older records unfound rather than
// misread. Cached and Prepare must pass the same sidecar text to reach the same files.
std::string MusicImport::KeyOf(uint64_t identity, const std::string& sidecar) {
    ContentHash key;
    key.value = identity;
    key.Add(sidecar).Add(fmt::format("v{}", version));
    return fmt::format("{}-{}", key.Hex(), version);
}

// A quick answer that decodes no audio. It needs an identity already known, which Scan takes from
// the index for an unchanged file. A copy that Quick cannot settle counts as not cached here,
// while Prepare goes on to check it in full.
bool MusicImport::Cached(const Entry& e, const std::string& cacheDir) {
    if (!e.identity || !e.failure.empty()) return false;
    const fs::path dir = ImportsDir(cacheDir);
    const std::string key = KeyOf(*e.identity, e.sidecar);
    auto text = ReadAll(dir / (key + ".json"));
    if (!text) return false;
    Analysis a;
    std::optional<uint64_t> saveHash;
    std::string warning;
    return ReadRecord(*text, key + ".json", a, saveHash, warning) &&
           engine::CachedFile::Quick(dir / (key + ".ogg")) == engine::CachedFile::State::Good;
}

std::string MusicImport::FailureNotice(const Entry& e) {
    // The name may hold folders, as in "mix/song.mp3"; only its last part is shown.
    const std::string name = e.name.empty() ? fs::path(e.source).filename().string() : e.name;
    return fmt::format("\"{}\" cannot be played: {}", fs::path(name).filename().string(), e.failure);
}

std::string MusicImport::ImportsDir(const std::string& cacheDir) { return (fs::path(cacheDir) / "imports").string(); }

// Hashes the decoded samples, not the file's bytes, so a renamed file or one with edited tags
// keeps its identity and with it its cache and progress. Returns nothing, with `error` set, when
// the file cannot be opened, gives no frames, runs too long or the work is stopped.
std::optional<uint64_t> MusicImport::AudioIdentity(const std::string& path, std::string& error,
                                                   const std::atomic<bool>* stop, std::atomic<float>* progress,
                                                   float share) {
    auto decoder = engine::AudioDecoder::Open(path, error);
    if (!decoder) return std::nullopt;
    // The frames as decoded: a damaged file's header may promise any length.
    const int64_t longest = static_cast<int64_t>(decoder->frequency()) * static_cast<int64_t>(maxSeconds);
    // The rate and channel count go in first, so the same samples at another rate are another
    // piece of music.
    const uint32_t head[2] = {static_cast<uint32_t>(decoder->frequency()), static_cast<uint32_t>(decoder->channels())};
    uint64_t h = engine::CachedFile::Checksum(std::string_view(reinterpret_cast<const char*>(head), sizeof head));
    // Blocks of a multiple of four frames keep every block a whole number of 8-byte words.
    constexpr int64_t blockFrames = 1 << 15;
    std::vector<short> block(static_cast<size_t>(blockFrames) * static_cast<size_t>(decoder->channels()));
    int64_t total = 0;
    for (;;) {
        if (stop && stop->load()) {
            error = "stopped";
            return std::nullopt;
        }
        const int64_t got = decoder->Read(block.data(), blockFrames);
        if (got <= 0) break;
        total += got;
        // Checked against the frames read so far, so an overlong file is given up at the limit and
        // not decoded to its end.
        if (total > longest) {
            error = fmt::format("too long (more than {:.0f} minutes)", maxSeconds / 60.0);
            return std::nullopt;
        }
        // Scaled to the caller's share of the whole job: with a share of 0.25, half of the frames
        // shows 0.125. The cap holds when more frames arrive than the header announced.
        if (progress && decoder->frames() > 0)
            progress->store(share * std::min(1.0f, static_cast<float>(total) / static_cast<float>(decoder->frames())));
        h = engine::CachedFile::Checksum(
            std::string_view(reinterpret_cast<const char*>(block.data()),
                             static_cast<size_t>(got) * static_cast<size_t>(decoder->channels()) * sizeof(short)),
            h);
        // A short block is taken as the end, so no block but the last can break the whole-word
        // rule above.
        if (got < blockFrames) break;
    }
    if (total == 0) {
        error = "cannot be decoded (no frames)";
        return std::nullopt;
    }
    return h;
}

// Never fails outright: a missing index is passed over silently, an unusable one is logged, and
// both return an empty index with `found` unset. A bad row is dropped alone and the others are
// kept.
MusicImport::Index MusicImport::ReadIndex(const std::string& cacheDir) {
    Index index;
    const fs::path file = fs::path(ImportsDir(cacheDir)) / indexFile;
    auto text = ReadAll(file);
    if (!text) return index;
    json j = json::parse(*text, nullptr, false);
    auto warn = [&](const std::string& what) { engine::Log::Warning("music import: {}: {}; ignored", file.string(), what); };
    if (!j.is_object() || !j.contains("version") || j["version"] != indexVersion || !j.contains("files") ||
        !j["files"].is_object() || !j.contains("songs") || !j["songs"].is_object()) {
        warn("top level: not an index of this version");
        return index;
    }
    for (const auto& [name, f] : j["files"].items()) {
        auto id = f.is_object() && f.contains("identity") ? ParseHex(f["identity"]) : std::nullopt;
        // A row may carry a failure reason in place of an identity. The length limit fits the
        // short phrases that ReasonOf gives.
        const bool failed = f.is_object() && f.contains("failed") && f["failed"].is_string() &&
                            !f["failed"].get<std::string>().empty() && f["failed"].get<std::string>().size() < 64;
        const bool ok = (id || failed) && f.contains("size") && f["size"].is_number_integer() &&
                        f["size"].get<long long>() >= 0 && f.contains("mtime") && f["mtime"].is_number_integer() &&
                        SafeRelative(name);
        if (!ok) {
            warn("file \"" + name + "\": expected its size, mtime and identity");
            continue;
        }
        // Identity 0 stands for "none" in a row; Scan reads it that way and leaves the entry's
        // identity empty.
        index.files[name] = Index::File{f["size"].get<long long>(), f["mtime"].get<long long>(), id.value_or(0),
                                        failed ? f["failed"].get<std::string>() : std::string()};
    }
    for (const auto& [identity, saveHash] : j["songs"].items()) {
        auto id = ParseHex(json(identity));
        auto sh = ParseHex(saveHash);
        if (!id || !sh) {
            warn("song \"" + identity + "\": field \"saveHash\": expected 16 hex digits");
            continue;
        }
        index.saveHashes[*id] = *sh;
    }
    index.found = true;
    return index;
}

bool MusicImport::WriteIndex(const std::string& cacheDir, const Index& index) {
    json files = json::object(), songs = json::object();
    for (const auto& [name, f] : index.files) {
        json file{{"size", f.size}, {"mtime", f.mtimeNs}};
        // The identity is left out only when there is none and a failure explains why. Without
        // either field ReadIndex would reject the row.
        if (f.identity != 0 || f.failure.empty()) file["identity"] = Hex(f.identity);
        if (!f.failure.empty()) file["failed"] = f.failure;
        files[name] = file;
    }
    for (const auto& [id, sh] : index.saveHashes) songs[Hex(id)] = Hex(sh);
    json j{{"version", indexVersion}, {"files", files}, {"songs", songs}};
    engine::DurableFile::Failure failure;
    // File names need not be valid UTF-8, and dump would throw on such bytes by default; the
    // replace handler writes a substitute character instead.
    if (!engine::DurableFile::Write(fs::path(ImportsDir(cacheDir)) / indexFile,
                                    j.dump(1, ' ', false, json::error_handler_t::replace), &failure)) {
        engine::Log::Info("music import: {}", failure.line);
        PostCacheFailure(failure.error);
        return false;
    }
    return true;
}

// Reads into a local copy and assigns `a` only after every field has passed, so a refused record
// leaves the caller's analysis as it was. The mastering figures in the record are not read back;
// after a cache hit they keep their defaults.
bool MusicImport::ReadRecord(const std::string& text, const std::string& fileName, Analysis& a,
                             std::optional<uint64_t>& saveHash, std::string& warning) {
    json j = json::parse(text, nullptr, false);
    if (!j.is_object()) {
        warning = fileName + ": top level: not a JSON object";
        return false;
    }
    auto v = j.find("version");
    if (v == j.end() || !v->is_number_integer() || *v != version) {
        warning = fileName + ": top level: field \"version\": expected " + std::to_string(version);
        return false;
    }
    Analysis r;
    try {
        JsonReader in(j, "");
        in.Within("bpm", r.bpm, SongCatalogue::minBpm, SongCatalogue::maxBpm);
        in.Within("measuredBpm", r.measuredBpm, 0.0, 1000.0);
        in.Within("stretch", r.stretch, 0.5, 2.0);
        in.Within("firstBeat", r.firstBeat, 0.0, maxSeconds);
        in.Within("beatOffset", r.beatOffset, -1000.0, 1000.0);
        // This is the length of what plays, not of the file. At the smallest stretch allowed
        // above, 0.5, a file of maxSeconds plays for twice as long.
        in.Within("seconds", r.seconds, minSeconds, maxSeconds * 2.0);
        if (!in.Has("saveHash") || !ParseHex(in.At("saveHash"))) in.Fail("saveHash", "expected 16 hex digits");
    } catch (const DataFault& f) {
        warning = DataFault(f.field, f.reason, "analysis").Text(fileName);
        return false;
    }
    // The category follows from the tempo and is not stored in the record.
    r.category = CategoryOf(r.bpm);
    auto sh = j.find("saveHash");
    saveHash = ParseHex(*sh);
    a = r;
    return true;
}

// Lists what could be played without decoding the audio for its identity or tempo; that work is
// left to Prepare. The entries come out in path order, whatever order the file system uses.
std::vector<MusicImport::Entry> MusicImport::Scan(const std::string& dataDir, const std::string& cacheDir,
                                                  const Index& index) {
    std::vector<Entry> out;
    std::error_code ec;
    fs::path dir = fs::path(dataDir) / "music";
    if (!fs::is_directory(dir, ec)) return out;
    // Sub-folders too (links to folders are not followed, so no loop); a folder that cannot be
    // read is passed over.
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && IsAudioFile(it->path().string())) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    // Records of the old naming: a file older than the newest of them may have been imported then.
    long long newestLegacy = std::numeric_limits<long long>::min();
    for (const auto& d : fs::directory_iterator(ImportsDir(cacheDir), ec))
        if (IsLegacyRecordName(d.path().filename().string()))
            if (auto facts = FactsOf(d.path())) newestLegacy = std::max(newestLegacy, facts->mtimeNs);
    const long long now = NowNs();
    for (const fs::path& f : files) {
        auto facts = FactsOf(f);
        if (!facts) {
            engine::Log::Warning("music import: {}: cannot be read; skipped", f.filename().string());
            continue;
        }
        // A file still being written (or copied) waits for a later launch. Writing dates a file
        // now, so one dated well ahead (another machine's clock) is not being written.
        if (std::llabs(now - facts->mtimeNs) < static_cast<long long>(settledSeconds * 1e9)) {
            engine::Log::Info("music import: {}: still changing; left for the next launch", f.filename().string());
            continue;
        }
        Entry e;
        e.source = f.string();
        // This relative name with "/" is the key of the file's row in the index, the form
        // SafeRelative accepts when the index is read.
        e.name = f.lexically_relative(dir).generic_string();
        e.title = NameOf(f);
        e.size = facts->size;
        e.mtimeNs = facts->mtimeNs;
        // Without old records newestLegacy is still the smallest value, so the flag stays false
        // and Prepare is spared a whole-file hash.
        e.legacyRecords = facts->mtimeNs <= newestLegacy;
        // A row counts only while both size and time are unchanged. Otherwise identity and failure
        // stay empty, and Prepare judges the file afresh, so a replaced file gets another chance.
        if (auto it = index.files.find(e.name);
            it != index.files.end() && it->second.size == e.size && it->second.mtimeNs == e.mtimeNs) {
            if (it->second.identity != 0) e.identity = it->second.identity;
            e.failure = it->second.failure;
        }
        // Read after the title is set, so that a name in the sidecar wins over the tags and the
        // file name.
        ReadSidecar(f, e, e.sidecar);
        out.push_back(std::move(e));
    }
    return out;
}

void MusicImport::AssignSaveIDs(std::vector<Entry*>& entries, const std::set<int>& takenIDs) {
    // Save ids from the save hash; on a clash the later hash moves up. Entries in hash order
    // keep the outcome independent of names and of the order the folder lists them in.
    std::vector<Entry*> byHash;
    // Entries without a save hash, which Prepare has not brought that far, keep the save id they
    // have.
    for (Entry* e : entries)
        if (e->saveHash) byHash.push_back(e);
    std::stable_sort(byHash.begin(), byHash.end(), [](const Entry* a, const Entry* b) { return *a->saveHash < *b->saveHash; });
    std::set<int> used = takenIDs;
    for (Entry* e : byHash) {
        // The search moves up one id at a time and wraps to firstSaveID at the end of the range.
        // If two hashes both give firstSaveID + 5, the smaller one keeps it and the other gets
        // firstSaveID + 6. It ends only when an id in the range is free, so songs and taken ids
        // together must not fill the range.
        int id = firstSaveID + static_cast<int>(*e->saveHash % saveIDRange);
        while (used.count(id)) id = firstSaveID + (id - firstSaveID + 1) % saveIDRange;
        used.insert(id);
        e->saveID = id;
    }
}

// Cuts a detailed error down to the phrase kept in the index and shown to the player: "too short
// (3.2 s, at least ...)" becomes "too short". An error with no known beginning counts as
// undecodable, so a new kind of error needs its phrase added here.
std::string MusicImport::ReasonOf(const std::string& error) {
    for (const char* reason : {"too short", "too long", "no steady beat", "cannot be decoded"})
        if (error.rfind(reason, 0) == 0) return reason;
    return "cannot be decoded";
}

// The in-memory form, without mastering. `stretched` is written only when the audio really
// changed; otherwise it stays as it was and the caller goes on with the original.
std::optional<MusicImport::Analysis> MusicImport::Analyze(const engine::AudioData& audio, std::string& error,
                                                          engine::AudioData* stretched) {
    engine::MemorySampleStream in(audio);
    engine::AudioData made;
    made.frequency = audio.frequency;
    made.channels = audio.channels;
    engine::SampleStream::Sink sink;
    if (stretched)
        sink = [&](const float* d, int64_t n) { made.interleaved.insert(made.interleaved.end(), d, d + n * audio.channels); };
    auto a = Analyze(in, error, sink, false);
    if (a && stretched && a->stretch != 1.0) *stretched = std::move(made);
    return a;
}

// Reads the stream once to measure it and, if the audio changes or `prepared` wants it, a second
// time to produce what plays. The limits on length apply to the file, while the seconds, first
// beat and offset returned belong to the played audio. With a fixed tempo there is neither warp
// nor stretch: the audio keeps its own speed and the given tempo is taken as true.
std::optional<MusicImport::Analysis> MusicImport::Analyze(engine::SampleStream& in, std::string& error,
                                                          const engine::SampleStream::Sink& prepared, bool master,
                                                          const Fixed& fixed, double peakRoomDb) {
    const int rate = in.frequency(), ch = in.channels();
    if (rate <= 0 || ch <= 0) {
        error = "cannot be decoded (no audio)";
        return std::nullopt;
    }
    // First pass: the tracker's onset signal and the loudness, nothing of the samples kept.
    engine::BeatFeed feed(rate);
    engine::LoudnessMeter meter(ch, rate);
    const int64_t frames = in.Pass([&](const float* d, const float* mono, int64_t n) {
        feed.Add(mono, static_cast<size_t>(n));
        meter.Add(d, n);
    });
    Analysis a;
    a.seconds = static_cast<double>(frames) / rate;
    // Tested before the minimum length so that an empty decode is not reported as a short song.
    if (frames == 0) {
        error = "cannot be decoded (no frames)";
        return std::nullopt;
    }
    if (a.seconds < minSeconds) {
        error = fmt::format("too short ({:.1f} s, at least {:.0f} s)", a.seconds, minSeconds);
        return std::nullopt;
    }
    if (a.seconds > maxSeconds) {
        error = fmt::format("too long (more than {:.0f} minutes)", maxSeconds / 60.0);
        return std::nullopt;
    }
    std::vector<std::pair<double, double>> keys;
    double spb = 0.0;
    if (fixed.bpm) {
        a.bpm = *fixed.bpm;
        a.measuredBpm = *fixed.bpm;
        spb = 60.0 / a.bpm;
        // When the offset is fixed as well, no beat search runs at all and the fixed value is used
        // at the end.
        if (!fixed.beatOffset) {  // a tempo from the sidecar: only the grid's offset is found
            engine::BeatGrid g = engine::BeatTracker::AnalyzeWithPeriod(feed, spb);
            a.firstBeat = g.found ? g.firstBeat : 0.0;
        }
    } else {
        engine::BeatTrack track = engine::BeatTracker::Track(feed);
        const engine::BeatGrid& g = track.grid;
        if (!g.found) {
            error = "no steady beat found";
            return std::nullopt;
        }
        a.measuredBpm = g.Bpm();
        a.bpm = static_cast<int>(std::lround(a.measuredBpm));
        a.firstBeat = g.firstBeat;
        a.eventsUsed = g.eventsUsed;
        spb = 60.0 / a.bpm;
        // A drifting beat is warped onto the whole tempo's grid, so every beat stays on the grid;
        // the song then plays at its mean tempo, rounded.
        keys = engine::BeatTracker::WarpKeys(track, spb);
        // The warp can average out at another whole tempo than the grid suggested. Each key pairs
        // file seconds with played seconds. At 120 bpm, keys spanning 100 played seconds are 200
        // beats; if they cover 101.7 s of the file, the mean beat is 0.5085 s, which rounds to 118
        // bpm, and the keys are made again for that tempo.
        if (!keys.empty()) {
            const double beats = (keys.back().second - keys.front().second) / spb;
            const double mean = (keys.back().first - keys.front().first) / beats;
            if (beats > 0.0 && mean > 0.0 && std::lround(60.0 / mean) != a.bpm) {
                a.measuredBpm = 60.0 / mean;
                a.bpm = static_cast<int>(std::lround(a.measuredBpm));
                spb = 60.0 / a.bpm;
                keys = engine::BeatTracker::WarpKeys(track, spb);
            }
        }
        // Only a steady beat is stretched, since warp keys already bring the audio onto the grid.
        // 127.6 bpm rounds to 128 and gives a stretch of about 1.0031, so 200 s of file play in
        // about 199.4 s. A tempo within the tolerance is left alone, which avoids processing the
        // sound for nothing.
        if (keys.empty() && std::fabs(a.measuredBpm - a.bpm) > wholeTolerance) a.stretch = a.bpm / a.measuredBpm;
    }

    const bool warp = !keys.empty();
    const bool changes = warp || a.stretch != 1.0;
    // A plain analysis of a steady whole tempo skips this block, and its first-pass values stand.
    if (changes || prepared) {
        // What plays, block by block: the tempo changed (and the grid found again in it), then
        // mastered, then handed on.
        engine::BeatFeed again(rate);
        // The room lowers the ceiling beforehand: 0.5 dB of it gives a ceiling of -1.5 dBTP.
        const engine::MasteringSettings settings{.ceilingDbtp = -1.0 - peakRoomDb, .compress = false};
        std::unique_ptr<engine::StreamMaster> mastering;
        // The gain can be chosen from the first pass's loudness, so the second pass can run block
        // by block. The master hands its blocks to `prepared` itself, which is why the lambda
        // below feeds one or the other and never both.
        if (master && prepared)
            mastering = std::make_unique<engine::StreamMaster>(ch, rate, meter.Result(), settings, prepared, &in);
        std::vector<float> mono;
        int64_t made = 0;
        auto out = [&](const float* d, int64_t n) {
            made += n;
            // The second beat feed is needed only when the tempo changed; otherwise the first grid
            // still holds.
            if (changes) {
                mono.resize(static_cast<size_t>(n));
                for (int64_t i = 0; i < n; ++i) {
                    float sum = 0.0f;
                    for (int c = 0; c < ch; ++c) sum += d[i * ch + c];
                    mono[static_cast<size_t>(i)] = sum / static_cast<float>(ch);
                }
                again.Add(mono.data(), mono.size());
            }
            if (mastering) mastering->Add(d, n);
            else if (prepared) prepared(d, n);
        };
        if (warp) {
            // After the last key the file runs on at its own rate. With a last key at 180 s of
            // file and 179 s played, a 200 s file plays for 179 + 20 = 199 s.
            const double played = keys.back().second + (a.seconds - keys.back().first);
            engine::TimeWarper::Warp(in, frames, keys, played, out);
        } else if (a.stretch != 1.0) {
            engine::TimeStretcher::Stretch(in, a.stretch, out);
        } else {
            in.Pass([&](const float* d, const float*, int64_t n) { out(d, n); });
        }
        // Reached when the stream cannot be read again or was stopped between the passes.
        if (made == 0) {
            error = "cannot be decoded (the second reading gave nothing)";
            return std::nullopt;
        }
        if (mastering) {
            const engine::MasteringResult r = mastering->Finish();
            a.lufs = r.after.integratedLufs;
            a.truePeakDbtp = r.after.truePeakDbtp;
            a.gainDb = r.gainDb;
            a.limitingDb = r.limitingDb;
            a.shortfallLu = r.shortfallLu;
            a.limiterCapBound = r.capBound;
        }
        const double playedSeconds = static_cast<double>(made) / rate;
        if (warp) {
            engine::BeatGrid g2 = engine::BeatTracker::AnalyzeWithPeriod(again, spb, keys.front().second);
            // If no grid is found, the first key's played time is brought back into the first beat
            // period: 3.7 s with 0.5 s beats gives 0.2 s.
            a.firstBeat = g2.found ? g2.firstBeat : std::fmod(keys.front().second, spb);
            // The stretch stays unequal to 1: the warped copy is what plays.
            a.stretch = a.seconds / playedSeconds;
            // Equal lengths would give exactly 1, which the in-memory Analyze reads as unchanged
            // audio.
            if (a.stretch == 1.0) a.stretch = std::nextafter(1.0, 2.0);
            a.warp = std::move(keys);
        } else if (a.stretch != 1.0) {
            // The stretched audio's grid is found again on the exact whole beat, near where the
            // stretch moved the first beat.
            const double near = a.firstBeat / a.stretch;
            engine::BeatGrid g2 = engine::BeatTracker::AnalyzeWithPeriod(again, spb, near);
            a.firstBeat = g2.found ? g2.firstBeat : std::fmod(near, spb);
        }
        // From here on `seconds` is the played length; the limits above needed the file's own.
        a.seconds = playedSeconds;
    }
    // The offset is minus the first beat's time counted in beats: 0.25 s at 120 bpm gives -0.5.
    // MusicAnalyzer::BeatTimes undoes this with the same sign, so the two must change together.
    a.beatOffset = static_cast<float>(fixed.beatOffset ? *fixed.beatOffset : -a.firstBeat * a.bpm / 60.0);
    a.category = CategoryOf(a.bpm);
    return a;
}

// Returns true only when the entry has audio and an analysis to play with. On false, `failure`,
// `stopped` or `duplicate` tells why; with none of them set, the file was still changing or the
// encoder failed, and no verdict on the file is kept. The order matters: the claim needs the
// identity, the key needs identity and sidecar, and the save hash must be settled before the
// record is written.
bool MusicImport::Prepare(Entry& e, const std::string& cacheDir, const Index& index, Claims* claims,
                          const std::atomic<bool>* stop) {
    const std::string name = e.name.empty() ? fs::path(e.source).filename().string() : e.name;
    if (!e.failure.empty()) {
        engine::Log::Info("music import: {}: {} (unchanged since); skipped", name, e.failure);
        return false;
    }
    std::string error;
    // Said on screen once: the index remembers the failure for the unchanged file.
    auto fail = [&](const std::string& why) {
        // Stopped (the game quits): no verdict on the file, which is tried again next launch.
        if (stop && stop->load()) {
            e.stopped = true;
            engine::Log::Info("music import: {}: stopped before it was prepared", name);
            return false;
        }
        // The entry keeps the short phrase and the log gets the full text.
        e.failure = ReasonOf(why);
        engine::Log::Warning("music import: {}: {}; skipped", name, why);
        if (e.postFailure) NoticeBoard::Post(FailureNotice(e));
        return false;
    };
    if (!e.identity) {
        // Takes the first quarter of the progress; the analysis goes on from there.
        auto id = AudioIdentity(e.source, error, stop, e.progress.get(), kIdentityShare);
        if (!id) return fail(error);
        // Changed while it was read: its identity is not the finished file's.
        auto facts = FactsOf(e.source);
        if (!facts || facts->size != e.size || facts->mtimeNs != e.mtimeNs) {
            engine::Log::Info("music import: {}: still changing; left for the next launch", name);
            return false;
        }
        e.identity = id;
    }
    // Claimed before the costly analysis, so that a duplicate costs no more than finding its
    // identity. Without `claims` duplicates are not looked for.
    if (claims && !claims->Claim(*e.identity, e.order)) {
        e.duplicate = true;
        engine::Log::Info("music import: {}: the same music as another file; one song", name);
        return false;
    }
    // The save hash comes from the first source that has one: the index, the cached record, the
    // old whole-file hash, and last the identity itself. An older value must win, because the save
    // id is derived from it and the song's progress hangs on that id.
    if (auto sh = index.saveHashes.find(*e.identity); sh != index.saveHashes.end()) e.saveHash = sh->second;
    e.key = KeyOf(*e.identity, e.sidecar);

    fs::path dir = ImportsDir(cacheDir);
    fs::path record = dir / (e.key + ".json");
    fs::path preparedFile = dir / (e.key + ".ogg");

    bool cached = false;
    if (auto text = ReadAll(record)) {
        std::string warning;
        std::optional<uint64_t> recordHash;
        if (ReadRecord(*text, record.filename().string(), e.analysis, recordHash, warning)) {
            if (!e.saveHash) e.saveHash = recordHash;
            e.audio = preparedFile.string();
            // The prepared copy is checked like every cached file; a damaged one is made again.
            const auto state = engine::CachedFile::Quick(preparedFile);
            cached = state == engine::CachedFile::State::Good ||
                     (state == engine::CachedFile::State::Verify && engine::CachedFile::Full(preparedFile));
            if (!cached) engine::Log::Warning("music import: {}: the cached prepared copy is damaged; made again", name);
        } else {
            engine::Log::Info("music import: {}; analysed again", warning);
        }
        // The record may have been read well while its copy is damaged, so its values are cleared
        // before the new analysis.
        if (!cached) e.analysis = {};
    }
    if (!e.saveHash && e.legacyRecords) {
        // Imported before identities existed: its progress is saved under the whole file's hash.
        if (auto old = LegacyHash(e.source)) {
            // Rebuilds the name the old cache gave this file and sidecar. Only if that record
            // exists was the file imported under the old scheme; otherwise the old hash is not
            // used.
            ContentHash oldKey;
            oldKey.value = *old;
            oldKey.Add(e.sidecar).Add("v1");
            std::error_code ec;
            if (fs::exists(dir / (oldKey.Hex() + ".json"), ec)) e.saveHash = *old;
        }
    }
    if (!e.saveHash) e.saveHash = e.identity;
    if (!cached) {
        auto file = engine::FileSampleStream::Open(e.source, error);
        if (!file) return fail(error);
        StoppableStream stoppable(*file, stop);
        engine::SampleStream* stream = &stoppable;
        if (e.progress) {
            std::string ignored;
            // Opened only for the frame count. If that fails the count is 0 and the progress
            // stands still while the work goes on.
            auto decoder = engine::AudioDecoder::Open(e.source, ignored);
            const int64_t frames = decoder ? decoder->frames() : 0;
            stoppable.Tell(e.progress.get(), e.progress->load(), frames * kAnalysisReads);
        }
        // The sidecar's tempo and offset go into the analysis itself, so a song with a given tempo
        // is not warped or stretched to another one.
        Fixed fixed{e.bpm, e.beatOffset};
        std::optional<Analysis> a;
        std::optional<std::string> bytes;
        // The encoder lifts some songs' true peaks more than the room left for it: measured on
        // the encoded copy, such a song is made again with that much more room.
        double room = encoderPeakRoomDb;
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Each attempt encodes the whole song from the start, so it needs an encoder of its
            // own.
            auto encoder = engine::OggEncoder::Open(stream->frequency(), stream->channels(), "", error);
            if (!encoder) {
                engine::Log::Warning("music import: {}: {}; skipped", name, error);
                return false;
            }
            a = Analyze(*stream, error, [&](const float* d, int64_t n) { encoder->Write(d, n); }, true, fixed, room);
            // A stop can still yield an analysis, but of a cut-off song, so the flag is tested
            // before anything is kept.
            if (!a || stoppable.Stopped()) return fail(a ? std::string("stopped") : error);
            bytes = encoder->Finish(error);
            if (!bytes) {
                // A failing encoder says nothing about the song, so no failure is set and the file
                // is not remembered as unplayable.
                engine::Log::Warning("music import: {}: {}; skipped", name, error);
                return false;
            }
            const engine::Loudness heard = EncodedLoudness(*bytes);
            // These replace the figures taken before encoding, because the encoded copy is what is
            // heard. The gain and limiting stay as the master reported them.
            a->lufs = heard.integratedLufs;
            a->truePeakDbtp = heard.truePeakDbtp;
            a->shortfallLu = std::max(0.0, engine::MasteringSettings{}.targetLufs - heard.integratedLufs);
            if (heard.truePeakDbtp <= -1.0 || a->gainDb == 0.0) break;
            // Adds the overshoot above -1 dBTP and 0.1 dB more: a copy measured at -0.6 gets 0.5
            // dB of extra room on the next attempt. After the third attempt the last copy is kept,
            // whatever its peak.
            room += heard.truePeakDbtp + 1.0 + 0.1;
        }
        // Asked once more because a stop can also come while the copy is being encoded and
        // measured; nothing is written to the cache then.
        if (stoppable.Stopped()) return fail("stopped");
        e.analysis = *a;
        e.audio = preparedFile.string();
        engine::DurableFile::Failure failure;
        if (!engine::DurableFile::Write(preparedFile, *bytes, &failure) ||
            !engine::CachedFile::Seal(preparedFile, *bytes, &failure)) {
            // Played from memory this launch; made again at the next.
            engine::Log::Info("music import: {}: {}; played from memory", name, failure.line);
            PostCacheFailure(failure.error);
            e.audioBytes = std::make_shared<const std::string>(std::move(*bytes));
        }
        // Written even if the copy could not be stored. That does no harm, since Cached and
        // Prepare both check the copy as well as the record before using it.
        json j{{"version", version}, {"bpm", e.analysis.bpm}, {"measuredBpm", e.analysis.measuredBpm},
               {"stretch", e.analysis.stretch}, {"firstBeat", e.analysis.firstBeat},
               {"beatOffset", e.analysis.beatOffset}, {"seconds", e.analysis.seconds},
               {"saveHash", Hex(*e.saveHash)},
               {"mastering", {{"targetLufs", engine::MasteringSettings{}.targetLufs}, {"lufs", e.analysis.lufs}, {"truePeakDbtp", e.analysis.truePeakDbtp},
                              {"gainDb", e.analysis.gainDb}, {"limitingDb", e.analysis.limitingDb},
                              {"shortfallLu", e.analysis.shortfallLu}, {"limiterCapBound", e.analysis.limiterCapBound}}}};
        if (!engine::DurableFile::Write(record, j.dump(1), &failure)) {
            engine::Log::Info("music import: {}: {}", name, failure.line);
            PostCacheFailure(failure.error);
        }
    }
    // The sidecar wins over what analysis found.
    if (e.bpm) e.analysis.bpm = *e.bpm;
    if (e.beatOffset) e.analysis.beatOffset = *e.beatOffset;
    // The category found from the tempo is not used for the player's own songs: without one in the
    // sidecar they go under Yours. This happens after the record is written, on every launch,
    // cached or not.
    e.analysis.category = e.category ? *e.category : PossibleTypes::Yours;
    return true;
}

// Expects an entry that Prepare accepted and AssignSaveIDs has numbered. Only the path goes along;
// audio held in memory after a failed write stays in the entry's audioBytes.
Song MusicImport::ToSong(const Entry& e) {
    Song s;
    s.name = e.title;
    s.audio = e.audio;
    s.bpm = e.analysis.bpm;
    s.beatOffset = e.analysis.beatOffset;
    s.category = e.analysis.category;
    s.saveID = e.saveID;
    s.own = true;
    return s;
}

}  // namespace game
