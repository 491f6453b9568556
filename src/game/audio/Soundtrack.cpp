#include "game/audio/Soundtrack.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/audio/AudioDecoder.h"
#include "engine/audio/AudioFile.h"
#include "engine/audio/Mastering.h"
#include "engine/audio/MusicRenderer.h"
#include "engine/core/CachedFile.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Log.h"
#include "engine/core/Processors.h"
#include "game/audio/AudioHandler.h"
#include "game/audio/ContentHash.h"
#include "game/audio/ProgressKeyMove.h"
#include "game/core/NoticeBoard.h"

namespace game {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What a rendering depends on besides its pattern: the renderer and the sound font.
std::string RenderIdentity(const std::string& soundFont) {
    std::error_code ec;
    auto size = fs::file_size(soundFont, ec);
    return fmt::format("render v{} font {} {}", Soundtrack::renderVersion, fs::path(soundFont).filename().string(),
                       ec ? 0 : size);
}

void PostCacheFailure(int error) { NoticeBoard::Post("Songs cannot be cached: " + engine::DurableFile::Reason(error)); }

// Render workers at most: each holds the clip it makes and its mastering (about 60 MB for a
// song of three minutes) beside the one shared font, and the game runs beside them, so two keep
// a first launch under 400 MB (three reached 425 MB on fifteen cores).
constexpr int kMaxWorkers = 2;

// Loading the sound font counts as rendering this much audio in the loader's progress.
constexpr long long kFontWeight = 20ll * engine::MusicRenderer::frequency;

// The tempo an import not analysed yet is shown at (its cover spins by it).
constexpr int pendingBpm = 120;

bool SafeStem(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

}  // namespace

std::string Soundtrack::CacheDir(const std::string& dataDir) { return (fs::path(dataDir) / "cache" / "music").string(); }

std::string Soundtrack::TruthTag(int bpm, double firstBeatSeconds) {
    return fmt::format("beatroll-grid bpm={} firstBeat={:.6f}", bpm, firstBeatSeconds);
}

bool Soundtrack::ReadTruthTag(const std::string& tag, double& bpm, double& firstBeatSeconds) {
    return std::sscanf(tag.c_str(), "beatroll-grid bpm=%lf firstBeat=%lf", &bpm, &firstBeatSeconds) == 2;
}

std::unique_ptr<Soundtrack> Soundtrack::Begin(const std::string& assetsDir, const std::string& dataDir,
                                              std::string& error, int threads, int firstSong) {
    std::unique_ptr<Soundtrack> st(new Soundtrack());
    st->dataDir = dataDir;
    const fs::path musicDir = fs::path(assetsDir) / "music";
    const std::string cache = CacheDir(dataDir);
    const std::string soundFont = engine::MusicRenderer::DefaultSoundFont();
    const std::string identity = RenderIdentity(soundFont);
    engine::DurableFile::Failure failure;
    if (!engine::DurableFile::CreateFolders(cache, &failure)) {
        engine::Log::Error("music: the cache cannot be used ({}); songs play from memory", failure.line);
        PostCacheFailure(failure.error);
        st->cacheUsable = false;
    } else {
        engine::DurableFile::RemoveStaleTemps(cache);
        engine::DurableFile::RemoveStaleTemps(MusicImport::ImportsDir(cache));
    }

    auto catText = ReadAll(fs::path(assetsDir) / catalogueFile);
    if (!catText) {
        error = std::string("catalogue.json: cannot be read (") + (fs::path(assetsDir) / catalogueFile).string() + ")";
        return nullptr;
    }
    json cat = json::parse(*catText, nullptr, false);
    if (!cat.is_object() || !cat.contains("songs") || !cat["songs"].is_array()) {
        error = "catalogue.json: top level: field \"songs\": expected a list of song files";
        return nullptr;
    }
    std::set<int> ids;
    auto addJob = [&](const std::string& id, const std::string& text, SongPattern pattern, bool isEffect) {
        Job job;
        job.id = id;
        job.soundFont = soundFont;
        job.isEffect = isEffect;
        std::string hash = ContentHash().Add(text).Add(identity).Hex();
        job.file = (fs::path(cache) / (id + "-" + hash + ".ogg")).string();
        job.pattern = std::move(pattern);
        // Only a file whose side record matches is taken as it is; the rest is checked or made.
        switch (engine::CachedFile::Quick(job.file)) {
            case engine::CachedFile::State::Good: job.ok = true; break;
            case engine::CachedFile::State::Verify: job.work = Work::Verify; break;
            case engine::CachedFile::State::Missing: job.work = Work::Render; break;
        }
        st->jobs.push_back(std::move(job));
    };
    for (size_t i = 0; i < cat["songs"].size(); ++i) {
        const json& f = cat["songs"][i];
        std::string stem = f.is_string() ? fs::path(f.get<std::string>()).stem().string() : "";
        if (!f.is_string() || !SafeStem(stem) || fs::path(f.get<std::string>()).has_parent_path()) {
            error = "catalogue.json: song " + std::to_string(i) + ": expected a file name in the music folder";
            return nullptr;
        }
        const std::string file = f.get<std::string>();
        auto text = ReadAll(musicDir / file);
        if (!text) {
            error = file + ": cannot be read";
            return nullptr;
        }
        auto pattern = SongPattern::Parse(*text, file, error);
        if (!pattern) return nullptr;
        if (!ids.insert(pattern->saveID).second) {
            error = file + ": top level: field \"saveID\": " + std::to_string(pattern->saveID) + " is used by an earlier song";
            return nullptr;
        }
        st->songPatterns.push_back(*pattern);
        addJob(stem, *text, std::move(*pattern), false);
    }
    if (st->songPatterns.empty()) {
        error = "catalogue.json: top level: field \"songs\": the list is empty";
        return nullptr;
    }

    // Effects: one record each in the effects file.
    if (cat.contains("effects")) {
        const std::string file = cat["effects"].is_string() ? cat["effects"].get<std::string>() : std::string();
        auto text = file.empty() || fs::path(file).has_parent_path() ? std::nullopt : ReadAll(musicDir / file);
        json fx = text ? json::parse(*text, nullptr, false) : json();
        if (!fx.is_object()) {
            error = "catalogue.json: top level: field \"effects\": expected a readable effects file";
            return nullptr;
        }
        for (const char* name : effectNames) {
            if (!fx.contains(name)) {
                error = file + ": " + name + ": missing";
                return nullptr;
            }
            auto pattern = SongPattern::FromJson(fx[name], file + ": effect \"" + name + "\"", error, true);
            if (!pattern) return nullptr;
            addJob(std::string("fx-") + name, fx[name].dump(), std::move(*pattern), true);
        }
    }

    // The player's music.
    st->builtInIDs = ids;
    st->importIndex = MusicImport::ReadIndex(cache);
    // Files the cache knows are taken from it before the song list is made; the rest are analysed
    // after, in the background, each holding its place in the list meanwhile. A second file of
    // audio already known is no song (and holds no place).
    std::set<uint64_t> knownIdentities;
    int firstImport = -1;  // the job of song `firstSong` when it is an import
    int place = static_cast<int>(st->songPatterns.size());
    for (MusicImport::Entry& e : MusicImport::Scan(dataDir, cache, st->importIndex)) {
        Job job;
        job.id = e.name;
        job.work = Work::Render;
        e.order = static_cast<int>(st->jobs.size());
        if (e.identity && e.failure.empty() && !knownIdentities.insert(*e.identity).second) {
            e.duplicate = true;
            job.work = Work::None;
        } else if (e.failure.empty() && !MusicImport::Cached(e, cache)) {
            job.late = true;
            e.postFailure = false;
            e.progress = std::make_shared<std::atomic<float>>(0.0f);
        }
        if (job.work != Work::None && e.failure.empty() && place++ == firstSong) firstImport = e.order;
        job.import = std::move(e);
        st->jobs.push_back(std::move(job));
    }

    for (size_t i = 0; i < st->jobs.size(); ++i)
        if (st->jobs[i].work != Work::None) st->pending.push_back(i);
    // The work of each job in frames of audio: a check reads a file, a rendering makes one, an
    // import is analysed (counted as a minute of music, its length being unknown until then).
    bool renders = false;
    for (size_t i : st->pending) {
        Job& j = st->jobs[i];
        if (j.import) j.weight = 60ll * engine::MusicRenderer::frequency;
        else j.weight = std::max(1ll, engine::MusicRenderer::LengthFrames(j.pattern->score) / (j.work == Work::Verify ? 64 : 1));
        renders = renders || !j.import;
        st->workTotal += j.weight;
        if (!j.isEffect) ++st->pendingSongs;
    }
    if (renders) st->workTotal += kFontWeight;
    // The effects first (short, and every run uses them), then the song asked for first and the
    // cached imports (the song list waits for them), then the rest longest first, so the last
    // worker is not left with a long song.
    auto rank = [&](size_t i) {
        const Job& j = st->jobs[i];
        if (j.isEffect) return 0;
        if (i < st->songPatterns.size() && firstSong >= 0 && i == static_cast<size_t>(firstSong)) return 1;
        if (j.import && !j.late) return 2;
        // A late import waits for those before it starts, so none is ranked before them. The
        // rest go after the built-in songs: one long file would hold a worker a long time.
        // So does a file the index knows under its path (re-tagged, most likely): once its audio
        // is identified it is taken from the cache, with no analysis.
        if (static_cast<int>(i) == firstImport || (j.late && st->importIndex.files.count(j.import->name))) return 3;
        return j.late ? 5 : 4;
    };
    std::stable_sort(st->pending.begin(), st->pending.end(), [&](size_t a, size_t b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        return st->jobs[a].weight > st->jobs[b].weight;
    });
    for (size_t i : st->pending)
        if (st->jobs[i].import && !st->jobs[i].late) st->importJobs.push_back(i);
    if (!st->pending.empty()) {
        int n = threads > 0 ? threads : std::clamp(engine::Processors::Usable(), 1, kMaxWorkers);
        n = std::min<int>(n, static_cast<int>(st->pending.size()));
        for (int i = 0; i < n; ++i) st->workers.emplace_back([s = st.get()] { s->Work(); });
    }
    return st;
}

Soundtrack::~Soundtrack() {
    Cancel();
    for (std::thread& t : workers)
        if (t.joinable()) t.join();
}

void Soundtrack::Cancel() {
    cancelled = true;
    nextPending = pending.size();  // no further job starts
}

void Soundtrack::Work() {
    for (;;) {
        size_t i = nextPending.fetch_add(1);
        if (i >= pending.size()) return;
        Job& job = jobs[pending[i]];
        // The song list's imports first: a file analysed later could otherwise claim their audio.
        if (job.late)
            for (size_t q : importJobs) WaitJob(q);
        RunJob(job);
        if (!job.isEffect) doneSongs.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(doneMutex);
            job.done->store(true);
            // The last job done: the font's samples are of no more use.
            if (donePending.fetch_add(1) + 1 == pending.size()) font.reset();
        }
        doneChanged.notify_all();
    }
}

void Soundtrack::RunJob(Job& job) {
    if (job.import) {
        job.ok = MusicImport::Prepare(*job.import, CacheDir(dataDir), importIndex, &importClaims, &cancelled);
        return;
    }
    if (job.work == Work::Verify && VerifyCached(job)) {
        job.ok = true;
        return;
    }
    Render(job);
}

// A cached file whose side record is out of date, or that has none (a cache from before side
// records, or a kill between the file and its record): the checksum decides when there is a
// record, else a full decode of the expected length. A file that fails is made again.
bool Soundtrack::VerifyCached(Job& job) {
    if (engine::CachedFile::HasRecord(job.file)) {
        if (engine::CachedFile::Full(job.file)) return true;
    } else {
        std::string error;
        auto decoder = engine::AudioDecoder::Open(job.file, error);
        const int64_t expected = engine::MusicRenderer::LengthFrames(job.pattern->score);
        int64_t frames = 0;
        if (decoder && decoder->frames() == expected) {
            std::vector<float> block(static_cast<size_t>(1 << 15) * static_cast<size_t>(decoder->channels()));
            for (int64_t got; (got = decoder->Read(block.data(), 1 << 15)) > 0;) frames += got;
        }
        if (frames == expected) {
            engine::DurableFile::Failure failure;
            if (!engine::CachedFile::Seal(job.file, {}, &failure)) PostCacheFailure(failure.error);
            return true;
        }
    }
    engine::Log::Warning("music: {}: the cached file is damaged; it is made again", fs::path(job.file).filename().string());
    engine::CachedFile::Remove(job.file);
    return false;
}

namespace {

// Vorbis lifts true peaks by up to ~0.6 dB; the master leaves that much under the ceiling.
constexpr double kEncoderPeakRoomDb = 0.7;
// An effect may stand this far above the music as heard in a run at the default volumes.
constexpr double kEffectOverMusicLu = 3.0;

// Songs are mastered to the loudness of real masters; an effect that would stand far above the
// music at the default volumes comes down (the firework and treasure play at full volume).
void Master(const std::string& id, bool isEffect, engine::AudioData& d) {
    const engine::MasteringSettings music{.ceilingDbtp = -1.0 - kEncoderPeakRoomDb};
    if (!isEffect) {
        const engine::MasteringResult r = engine::Mastering::Master(d, music);
        if (!r.ok) return;
        if (r.shortfallLu > 0.05)
            engine::Log::Info("music: {}: {:.1f} LUFS, {:.1f} LU under the target to keep its limiting at {:.0f} dB", id,
                              r.after.integratedLufs, r.shortfallLu, music.maxLimitingDb);
        return;
    }
    const auto gainDb = [](float volume) { return 20.0 * std::log10(static_cast<double>(volume)); };
    const double musicHeard = music.targetLufs + gainDb(AudioHandler::defaultMusicVolume *
                                                        (1.0f - AudioHandler::maxMusicVolumeAdditionPercentage));
    const bool fullVolume = id == "fx-firework" || id == "fx-treasure";
    const double effectHeard =
        engine::Mastering::MaxMomentaryLufs(d) + gainDb(fullVolume ? 1.0f : AudioHandler::defaultSoundVolume);
    const double over = effectHeard - (musicHeard + kEffectOverMusicLu);
    if (over <= 0.0) return;
    const float g = static_cast<float>(std::pow(10.0, -over / 20.0));
    for (float& sample : d.interleaved) sample *= g;
}

}  // namespace

void Soundtrack::Render(Job& job) {
    engine::AudioData d;
    d.frequency = engine::MusicRenderer::frequency;
    d.channels = 2;
    std::call_once(fontOnce, [&] {
        fontLoading = true;
        font = engine::MusicRenderer::HoldSoundFont(job.soundFont);
        fontLoading = false;
        fontDone = true;
    });
    // A damaged file found by a check is counted at the check's weight, when it is done.
    const bool counted = job.work == Work::Render;
    d.interleaved = engine::MusicRenderer::Render(job.pattern->score, job.soundFont,
                                                  counted ? job.framesDone.get() : nullptr, &cancelled);
    if (d.interleaved.empty()) return;
    Master(job.id, job.isEffect, d);
    std::string error;
    std::string tag = job.isEffect ? std::string() : TruthTag(job.pattern->bpm, 0.0);
    auto bytes = engine::AudioFile::EncodeOgg(d, tag, error);
    if (!bytes) {
        engine::Log::Info("music: {}: {}", job.id, error);
        return;
    }
    engine::DurableFile::Failure failure;
    if (!cacheUsable || !engine::DurableFile::Write(job.file, *bytes, &failure) ||
        !engine::CachedFile::Seal(job.file, *bytes, &failure)) {
        // Played from memory this launch; a later launch with room caches it.
        if (cacheUsable) {
            engine::Log::Info("music: {}: {}; played from memory", job.id, failure.line);
            PostCacheFailure(failure.error);
            engine::CachedFile::Remove(job.file);
        }
        job.memory = std::make_shared<const std::string>(std::move(*bytes));
        job.ok = true;
        return;
    }
    // Older renderings of this song (and their side records) are of no more use.
    std::error_code ec;
    const size_t stemLength = job.id.size() + 1 + 16;
    for (const auto& f : fs::directory_iterator(fs::path(job.file).parent_path(), ec)) {
        std::string n = f.path().filename().string();
        if (n.rfind(fs::path(job.file).stem().string(), 0) == 0 || n.rfind(job.id + "-", 0) != 0 ||
            n.size() < stemLength)
            continue;
        const std::string rest = n.substr(stemLength);
        if (rest == ".ogg" || rest == std::string(".ogg") + engine::CachedFile::suffix) fs::remove(f.path(), ec);
    }
    job.ok = true;
}

float Soundtrack::Progress() const {
    if (Done() || workTotal <= 0) return 1.0f;
    // Each job counts its frames while it runs and its whole weight once done, so the sum
    // never moves back.
    long long sum = fontDone.load() ? kFontWeight : 0;
    for (size_t i : pending) {
        const Job& j = jobs[i];
        const long long made = j.import && j.import->progress
                                   ? static_cast<long long>(static_cast<double>(j.weight) * j.import->progress->load())
                                   : j.framesDone->load();
        sum += j.done->load() ? j.weight : std::min(made, j.weight);
    }
    return std::min(0.99f, static_cast<float>(static_cast<double>(sum) / static_cast<double>(workTotal)));
}

int Soundtrack::InMemory() const {
    int n = 0;
    for (size_t i : pending) n += jobs[i].done->load() && jobs[i].memory ? 1 : 0;
    return n;
}

bool Soundtrack::ImportsDone() const {
    return std::all_of(importJobs.begin(), importJobs.end(), [this](size_t i) { return jobs[i].done->load(); });
}

bool Soundtrack::JobDone(size_t job) const {
    if (job >= jobs.size()) return false;
    const Job& j = jobs[job];
    if (j.work == Work::None) return true;
    if (!j.done->load()) return false;
    // A late copy of another file's audio is done once that file is.
    if (j.late && j.import->duplicate && j.import->identity) {
        const int owner = importClaims.Owner(*j.import->identity);
        if (owner >= 0 && static_cast<size_t>(owner) != job && static_cast<size_t>(owner) < jobs.size())
            return jobs[static_cast<size_t>(owner)].work == Work::None || jobs[static_cast<size_t>(owner)].done->load();
    }
    return true;
}

float Soundtrack::JobProgress(size_t job) const {
    if (JobDone(job)) return 1.0f;
    if (job >= jobs.size()) return 0.0f;
    const Job& j = jobs[job];
    if (j.import && j.import->progress) return std::min(0.99f, j.import->progress->load());
    return std::min(0.99f, static_cast<float>(static_cast<double>(j.framesDone->load()) / static_cast<double>(std::max(1ll, j.weight))));
}

void Soundtrack::WaitJob(size_t job) const {
    if (job >= jobs.size() || cancelled.load()) return;
    std::unique_lock<std::mutex> lock(doneMutex);
    doneChanged.wait(lock, [&] { return JobDone(job); });
}

std::shared_ptr<engine::AudioClip> Soundtrack::JobClip(size_t job) {
    if (!JobDone(job) || !jobs[job].ok) return nullptr;
    return ClipOf(jobs[job], nullptr);
}

std::shared_ptr<engine::AudioClip> Soundtrack::ClipOf(const Job& job, Result* r) {
    if (!job.memory) return engine::AudioClip::Load(job.file);
    if (r) ++r->inMemory;
    // Named as the cached file would be, so the song reads the same everywhere.
    return engine::AudioClip::FromEncoded(fs::path(job.file).stem().string(), job.memory);
}

std::string Soundtrack::Status() const {
    if (fontLoading.load()) return "Loading the instruments";
    if (pendingSongs == 0) return "Preparing sounds";
    return fmt::format("Preparing songs {}/{}", doneSongs.load(), pendingSongs);
}

bool Soundtrack::Done() const { return donePending.load() >= pending.size(); }

bool Soundtrack::WaitDone(std::chrono::milliseconds limit) const {
    std::unique_lock<std::mutex> lock(doneMutex);
    return doneChanged.wait_for(lock, limit, [this] { return Done(); });
}

Soundtrack::Result Soundtrack::Finish() {
    for (std::thread& t : workers)
        if (t.joinable()) t.join();
    workers.clear();
    joined = true;
    font.reset();  // the songs are made; the font's samples are of no more use
    return Collect(true);
}

Soundtrack::Result Soundtrack::List() {
    for (size_t i : importJobs) WaitJob(i);
    return Collect(false);
}

bool Soundtrack::TakeImport(size_t job, Song& song) {
    if (job >= jobs.size() || !jobs[job].late || jobs[job].taken || !JobDone(job)) return false;
    Job& j = jobs[job];
    j.taken = true;
    const MusicImport::Entry& e = *j.import;
    // Of files of the same audio the one listed first is the song, whichever claimed it first.
    const Job* made = &j;
    if (e.duplicate && e.identity) {
        const int owner = importClaims.Owner(*e.identity);
        made = owner >= 0 && static_cast<size_t>(owner) < jobs.size() ? &jobs[static_cast<size_t>(owner)] : nullptr;
    }
    if (!e.duplicate && !e.failure.empty()) NoticeBoard::Post(MusicImport::FailureNotice(e));
    bool ok = made && made->ok && made->import->identity && !listedIdentities.count(*made->import->identity);
    if (ok) {
        const MusicImport::Entry& m = *made->import;
        song = MusicImport::ToSong(m);
        song.name = e.title;
        song.song = m.audioBytes ? engine::AudioClip::FromEncoded(fs::path(m.audio).stem().string(), m.audioBytes)
                                 : engine::AudioClip::Load(m.audio);
        ok = song.song != nullptr;  // AudioClip logged why
    }
    if (ok) {
        const MusicImport::Entry& m = *made->import;
        // As AssignSaveIDs would give it, moved past the ids already listed this launch.
        const uint64_t hash = m.saveHash.value_or(*m.identity);
        int id = MusicImport::firstSaveID + static_cast<int>(hash % MusicImport::saveIDRange);
        while (usedIDs.count(id)) id = MusicImport::firstSaveID + (id - MusicImport::firstSaveID + 1) % MusicImport::saveIDRange;
        usedIDs.insert(id);
        listedIdentities.insert(*m.identity);
        song.saveID = id;
    }
    if (cacheUsable) {
        const MusicImport::Index index = IndexNow();
        if (!index.files.empty()) MusicImport::WriteIndex(CacheDir(dataDir), index);
    }
    return ok;
}

MusicImport::Index Soundtrack::IndexNow() const {
    MusicImport::Index index;
    index.saveHashes = importIndex.saveHashes;
    // A copy of a file that cannot be used is not tried again either.
    std::map<uint64_t, std::string> failureOf;
    for (const Job& job : jobs)
        if (job.import && Settled(job) && job.import->identity && !job.import->failure.empty())
            failureOf[*job.import->identity] = job.import->failure;
    for (const Job& job : jobs) {
        if (!job.import) continue;
        const MusicImport::Entry& e = *job.import;
        if (!Settled(job)) {
            // Still being analysed: what the old index knew of the unchanged file stays.
            auto it = importIndex.files.find(e.name);
            if (it != importIndex.files.end() && it->second.size == e.size && it->second.mtimeNs == e.mtimeNs)
                index.files[e.name] = it->second;
            continue;
        }
        if (!e.identity && e.failure.empty()) continue;
        std::string failure = e.failure;
        if (e.duplicate && failure.empty() && failureOf.count(*e.identity)) failure = failureOf[*e.identity];
        index.files[e.name] = {e.size, e.mtimeNs, e.identity.value_or(0), failure};
        if (job.ok && e.saveHash) index.saveHashes[*e.identity] = *e.saveHash;
    }
    return index;
}

Soundtrack::Result Soundtrack::Collect(bool all) {
    Result r;
    r.rendered = static_cast<int>(pending.size());
    r.reused = static_cast<int>(jobs.size() - pending.size());
    // Save ids of the imports, and what the cache remembers of them for the next launch.
    std::vector<MusicImport::Entry*> imports;
    // Files of the same audio make one song, named after the first of them in path order.
    std::map<uint64_t, std::string> firstTitle;
    for (Job& job : jobs) {
        if (!job.import || !Settled(job) || !job.import->identity) continue;
        const uint64_t id = *job.import->identity;
        if ((job.ok || job.import->duplicate) && !firstTitle.count(id)) firstTitle[id] = job.import->title;
    }
    for (Job& job : jobs) {
        if (!job.import || !Settled(job) || !job.ok) continue;
        job.import->title = firstTitle[*job.import->identity];
        imports.push_back(&*job.import);
    }
    // Everything at once: the files analysed late are named here, as the song list would.
    for (Job& job : jobs)
        if (all && job.late && !job.taken && !job.import->duplicate && !job.import->failure.empty())
            NoticeBoard::Post(MusicImport::FailureNotice(*job.import));
    MusicImport::AssignSaveIDs(imports, builtInIDs);
    usedIDs = builtInIDs;
    for (const MusicImport::Entry* e : imports) {
        usedIDs.insert(e->saveID);
        listedIdentities.insert(*e->identity);
    }
    if (cacheUsable) {
        const MusicImport::Index index = IndexNow();
        if (!index.files.empty()) MusicImport::WriteIndex(CacheDir(dataDir), index);
    }
    auto clipOf = [&](const std::string& file, const std::shared_ptr<const std::string>& memory) {
        if (!memory) return engine::AudioClip::Load(file);
        ++r.inMemory;
        // Named as the cached file would be, so the song reads the same everywhere.
        return engine::AudioClip::FromEncoded(fs::path(file).stem().string(), memory);
    };
    // Jobs of this launch's work wait for their turn (`later`) unless everything is collected.
    std::map<size_t, size_t> order;
    for (size_t k = 0; k < pending.size(); ++k) order[pending[k]] = k;
    std::vector<std::pair<size_t, Result::Later>> later;
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        if (job.import) {
            if (job.late && !all) {
                // Holds its place until analysed: named from its tags, not playable, saved nowhere.
                const MusicImport::Entry& e = *job.import;
                Song s;
                s.name = e.title;
                s.bpm = e.bpm.value_or(pendingBpm);
                s.category = e.category.value_or(PossibleTypes::Yours);
                s.saveID = MusicImport::pendingSaveID;
                s.own = true;
                Result::Later l;
                l.job = i;
                l.song = static_cast<int>(r.songs.size());
                l.import = true;
                later.emplace_back(order[i], std::move(l));
                r.songs.push_back(std::move(s));
                continue;
            }
            if (!job.ok) continue;
            Song s = MusicImport::ToSong(*job.import);
            s.song = clipOf(s.audio, job.import->audioBytes);
            if (!s.song) continue;  // AudioClip logged why
            r.songs.push_back(std::move(s));
            continue;
        }
        const bool waits = !all && job.work != Work::None;
        if (waits) {
            Result::Later l;
            l.job = i;
            if (job.isEffect) l.effect = job.id.substr(3);
            else l.song = static_cast<int>(r.songs.size());
            later.emplace_back(order[i], std::move(l));
        }
        std::shared_ptr<engine::AudioClip> clip = job.ok && !waits ? clipOf(job.file, job.memory) : nullptr;
        if (job.isEffect) {
            if (clip) r.effects[job.id.substr(3)] = clip;
            continue;
        }
        const SongPattern& p = songPatterns[i];
        if (!clip && !waits) {
            engine::Log::Info("song \"{}\": its music could not be rendered; the song is left out", p.name);
            continue;
        }
        Song s;
        s.song = clip;
        s.name = p.name;
        s.audio = job.file;
        s.bpm = p.bpm;
        s.beatOffset = 0.0f;  // every pattern starts on a beat at the clip's first sample
        s.category = p.category;
        s.saveID = p.saveID;
        s.seconds = static_cast<double>(engine::MusicRenderer::LengthFrames(p.score)) / engine::MusicRenderer::frequency;
        r.songs.push_back(std::move(s));
    }
    std::sort(later.begin(), later.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [k, l] : later) r.later.push_back(std::move(l));
    finished = true;
    return r;
}

std::optional<Soundtrack::Result> Soundtrack::Load(const std::string& assetsDir, const std::string& dataDir,
                                                   platform::KeyValueStore& store, std::string& error) {
    auto st = Begin(assetsDir, dataDir, error);
    if (!st) return std::nullopt;
    Result r = st->Finish();
    ProgressKeyMove::Apply(store, static_cast<int>(r.songs.size()));
    return r;
}

}  // namespace game
