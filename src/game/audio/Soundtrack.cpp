#include "game/audio/Soundtrack.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/audio/AudioFile.h"
#include "engine/audio/MusicRenderer.h"
#include "engine/core/Log.h"
#include "game/audio/ContentHash.h"
#include "game/audio/ProgressKeyMove.h"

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
                                              std::string& error, int threads) {
    std::unique_ptr<Soundtrack> st(new Soundtrack());
    st->dataDir = dataDir;
    const fs::path musicDir = fs::path(assetsDir) / "music";
    const std::string cache = CacheDir(dataDir);
    const std::string soundFont = engine::MusicRenderer::DefaultSoundFont();
    const std::string identity = RenderIdentity(soundFont);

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
        std::error_code ec;
        if (!fs::exists(job.file, ec)) job.pattern = std::move(pattern);
        else job.ok = true;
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
    for (MusicImport::Entry& e : MusicImport::Scan(dataDir, ids)) {
        Job job;
        job.id = e.key;
        job.import = std::move(e);
        st->jobs.push_back(std::move(job));
    }

    for (size_t i = 0; i < st->jobs.size(); ++i)
        if (st->jobs[i].pattern || st->jobs[i].import) st->pending.push_back(i);
    // Longest first, so the last worker is not left with a long song.
    std::stable_sort(st->pending.begin(), st->pending.end(), [&](size_t a, size_t b) {
        auto len = [&](size_t i) {
            const Job& j = st->jobs[i];
            return j.pattern ? engine::MusicRenderer::LengthFrames(j.pattern->score) : (1ll << 40);
        };
        return len(a) > len(b);
    });
    if (!st->pending.empty()) {
        int n = threads > 0 ? threads : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        n = std::min<int>(n, static_cast<int>(st->pending.size()));
        for (int i = 0; i < n; ++i) st->workers.emplace_back([s = st.get()] { s->Work(); });
    }
    return st;
}

Soundtrack::~Soundtrack() {
    nextPending = pending.size();  // the workers stop after their current job
    for (std::thread& t : workers)
        if (t.joinable()) t.join();
}

void Soundtrack::Work() {
    for (;;) {
        size_t i = nextPending.fetch_add(1);
        if (i >= pending.size()) return;
        RunJob(jobs[pending[i]]);
        donePending.fetch_add(1);
    }
}

void Soundtrack::RunJob(Job& job) {
    if (job.import) {
        job.ok = MusicImport::Prepare(*job.import, CacheDir(dataDir));
        return;
    }
    engine::AudioData d;
    d.frequency = engine::MusicRenderer::frequency;
    d.channels = 2;
    d.interleaved = engine::MusicRenderer::Render(job.pattern->score, job.soundFont);
    if (d.interleaved.empty()) return;
    std::string error;
    std::string tag = job.isEffect ? std::string() : TruthTag(job.pattern->bpm, 0.0);
    if (!engine::AudioFile::WriteOgg(job.file, d, tag, error)) {
        engine::Log::Info("music: {}: {}", job.id, error);
        return;
    }
    // Older renderings of this song are of no more use.
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(fs::path(job.file).parent_path(), ec)) {
        std::string n = f.path().filename().string();
        if (f.path() != fs::path(job.file) && n.rfind(job.id + "-", 0) == 0 && n.size() == job.id.size() + 21)
            fs::remove(f.path(), ec);
    }
    job.ok = true;
}

float Soundtrack::Progress() const {
    if (pending.empty()) return 1.0f;
    return static_cast<float>(donePending.load()) / static_cast<float>(pending.size());
}

bool Soundtrack::Done() const { return donePending.load() >= pending.size(); }

Soundtrack::Result Soundtrack::Finish() {
    for (std::thread& t : workers)
        if (t.joinable()) t.join();
    workers.clear();
    Result r;
    r.rendered = static_cast<int>(pending.size());
    r.reused = static_cast<int>(jobs.size() - pending.size());
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        if (job.import) {
            if (!job.ok) continue;
            Song s = MusicImport::ToSong(*job.import);
            s.song = engine::AudioClip::Load(s.audio);
            if (!s.song) continue;  // AudioClip logged why
            r.songs.push_back(std::move(s));
            continue;
        }
        std::shared_ptr<engine::AudioClip> clip = job.ok ? engine::AudioClip::Load(job.file) : nullptr;
        if (job.isEffect) {
            if (clip) r.effects[job.id.substr(3)] = clip;
            continue;
        }
        const SongPattern& p = songPatterns[i];
        if (!clip) {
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
        r.songs.push_back(std::move(s));
    }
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
