#include "game/audio/MusicImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/audio/BeatTracker.h"
#include "engine/audio/TimeStretcher.h"
#include "engine/audio/TimeWarper.h"
#include "engine/core/Log.h"
#include "game/audio/ContentHash.h"

namespace game {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string TitleOf(const fs::path& p) {
    std::string t = p.stem().string();
    for (char& c : t)
        if (c == '_' || c == '-') c = ' ';
    return t.empty() ? "Untitled" : t;
}

// The sidecar's overrides; a bad sidecar is ignored with one log line.
void ReadSidecar(const fs::path& file, MusicImport::Entry& e, std::string& text) {
    fs::path side = file;
    side.replace_extension(".json");
    auto content = ReadAll(side);
    if (!content) return;
    json j = json::parse(*content, nullptr, false);
    auto bad = [&](const std::string& what) {
        engine::Log::Info("music import: {}: {}; the sidecar is ignored", side.filename().string(), what);
        e.bpm.reset();
        e.beatOffset.reset();
        e.category.reset();
    };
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
    text = *content;
}

}  // namespace

bool MusicImport::IsAudioFile(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".ogg" || ext == ".oga" || ext == ".flac" || ext == ".wav" || ext == ".mp3" || ext == ".opus";
}

std::vector<MusicImport::Entry> MusicImport::Scan(const std::string& dataDir, const std::set<int>& takenIDs) {
    std::vector<Entry> out;
    std::error_code ec;
    fs::path dir = fs::path(dataDir) / "music";
    if (!fs::is_directory(dir, ec)) return out;
    std::vector<fs::path> files;
    for (const auto& d : fs::directory_iterator(dir, ec))
        if (d.is_regular_file(ec) && IsAudioFile(d.path().string())) files.push_back(d.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
        auto bytes = ReadAll(f);
        if (!bytes) {
            engine::Log::Info("music import: {}: cannot be read; skipped", f.filename().string());
            continue;
        }
        Entry e;
        e.source = f.string();
        e.title = TitleOf(f);
        e.contentHash = ContentHash().Add(*bytes).value;
        std::string sidecar;
        ReadSidecar(f, e, sidecar);
        ContentHash key;
        key.value = e.contentHash;
        key.Add(sidecar).Add("v" + std::to_string(version));
        e.key = key.Hex();
        out.push_back(std::move(e));
    }
    // Save ids from content; on a clash the later hash moves up. Files in hash order keep
    // the outcome independent of names and of the order the folder lists them in.
    std::vector<Entry*> byHash;
    for (Entry& e : out) byHash.push_back(&e);
    std::stable_sort(byHash.begin(), byHash.end(), [](const Entry* a, const Entry* b) { return a->contentHash < b->contentHash; });
    std::set<int> used = takenIDs;
    for (Entry* e : byHash) {
        int id = firstSaveID + static_cast<int>(e->contentHash % saveIDRange);
        while (used.count(id)) id = firstSaveID + (id - firstSaveID + 1) % saveIDRange;
        used.insert(id);
        e->saveID = id;
    }
    return out;
}

std::optional<MusicImport::Analysis> MusicImport::Analyze(const engine::AudioData& audio, std::string& error,
                                                          engine::AudioData* stretched) {
    Analysis a;
    a.seconds = audio.Seconds();
    if (a.seconds < minSeconds) {
        error = fmt::format("too short ({:.1f} s, at least {:.0f} s)", a.seconds, minSeconds);
        return std::nullopt;
    }
    std::vector<float> mono = audio.Mono();
    engine::BeatTrack track = engine::BeatTracker::Track(mono, audio.frequency);
    const engine::BeatGrid& g = track.grid;
    if (!g.found) {
        error = "no steady beat found";
        return std::nullopt;
    }
    a.measuredBpm = g.Bpm();
    a.bpm = static_cast<int>(std::lround(a.measuredBpm));
    a.firstBeat = g.firstBeat;
    a.eventsUsed = g.eventsUsed;
    double spb = 60.0 / a.bpm;
    // A drifting beat is warped onto the whole tempo's grid, so every beat stays on the grid;
    // the song then plays at its mean tempo, rounded.
    auto keys = engine::BeatTracker::WarpKeys(track, spb);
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
    if (!keys.empty()) {
        const double played = keys.back().second + (a.seconds - keys.back().first);
        engine::AudioData w = engine::TimeWarper::Warp(audio, keys, played);
        if (w.Frames() > 0) {
            engine::BeatGrid g2 =
                engine::BeatTracker::AnalyzeWithPeriod(w.Mono(), w.frequency, spb, keys.front().second);
            a.firstBeat = g2.found ? g2.firstBeat : std::fmod(keys.front().second, spb);
            // The stretch stays unequal to 1: the warped copy is what plays.
            a.stretch = a.seconds / w.Seconds();
            if (a.stretch == 1.0) a.stretch = std::nextafter(1.0, 2.0);
            a.seconds = w.Seconds();
            a.warp = std::move(keys);
            if (stretched) *stretched = std::move(w);
        }
    }
    if (a.warp.empty() && std::fabs(a.measuredBpm - a.bpm) > wholeTolerance) {
        a.stretch = a.bpm / a.measuredBpm;
        engine::AudioData s = engine::TimeStretcher::Stretch(audio, a.stretch);
        // The stretched audio's grid is found again on the exact whole beat, near where the
        // stretch moved the first beat.
        engine::BeatGrid g2 = engine::BeatTracker::AnalyzeWithPeriod(s.Mono(), s.frequency, spb, g.firstBeat / a.stretch);
        a.firstBeat = g2.found ? g2.firstBeat : std::fmod(g.firstBeat / a.stretch, spb);
        a.seconds = s.Seconds();
        if (stretched) *stretched = std::move(s);
    }
    a.beatOffset = static_cast<float>(-a.firstBeat * a.bpm / 60.0);
    a.category = CategoryOf(a.bpm);
    return a;
}

bool MusicImport::Prepare(Entry& e, const std::string& cacheDir) {
    const std::string name = fs::path(e.source).filename().string();
    fs::path dir = fs::path(cacheDir) / "imports";
    fs::path record = dir / (e.key + ".json");
    fs::path stretchedFile = dir / (e.key + ".ogg");
    std::error_code ec;

    bool cached = false;
    if (auto text = ReadAll(record)) {
        json j = json::parse(*text, nullptr, false);
        // A record with a field of the wrong kind (a damaged cache) is analysed again.
        try {
            if (j.is_object() && j.value("version", 0) == version && j.contains("bpm") && j["bpm"].is_number_integer()) {
                e.analysis.bpm = j["bpm"];
                e.analysis.measuredBpm = j.value("measuredBpm", 0.0);
                e.analysis.stretch = j.value("stretch", 1.0);
                e.analysis.firstBeat = j.value("firstBeat", 0.0);
                e.analysis.beatOffset = j.value("beatOffset", 0.0f);
                e.analysis.seconds = j.value("seconds", 0.0);
                e.audio = e.analysis.stretch != 1.0 ? stretchedFile.string() : e.source;
                cached = fs::exists(e.audio, ec);
            }
        } catch (const json::exception&) {
            e.analysis = {};
            cached = false;
        }
    }
    if (!cached) {
        std::string error;
        auto audio = engine::AudioFile::Read(e.source, error);
        if (!audio) {
            engine::Log::Info("music import: {}: {}; skipped", name, error);
            return false;
        }
        if (e.bpm && e.beatOffset) {  // the sidecar says it all; only the length is checked
            if (audio->Seconds() < minSeconds) {
                engine::Log::Info("music import: {}: too short ({:.1f} s); skipped", name, audio->Seconds());
                return false;
            }
            e.analysis.bpm = *e.bpm;
            e.analysis.seconds = audio->Seconds();
            e.audio = e.source;
        } else if (e.bpm) {  // a tempo from the sidecar: only the grid's offset is found
            if (audio->Seconds() < minSeconds) {
                engine::Log::Info("music import: {}: too short ({:.1f} s); skipped", name, audio->Seconds());
                return false;
            }
            engine::BeatGrid g = engine::BeatTracker::AnalyzeWithPeriod(audio->Mono(), audio->frequency, 60.0 / *e.bpm);
            e.analysis.bpm = *e.bpm;
            e.analysis.firstBeat = g.found ? g.firstBeat : 0.0;
            e.analysis.beatOffset = static_cast<float>(-e.analysis.firstBeat * *e.bpm / 60.0);
            e.analysis.seconds = audio->Seconds();
            e.audio = e.source;
        } else {
            engine::AudioData stretched;
            auto a = Analyze(*audio, error, &stretched);
            if (!a) {
                engine::Log::Info("music import: {}: {}; skipped", name, error);
                return false;
            }
            e.analysis = *a;
            e.audio = e.source;
            if (a->stretch != 1.0) {
                if (!engine::AudioFile::WriteOgg(stretchedFile.string(), stretched, "", error)) {
                    engine::Log::Info("music import: {}: {}; skipped", name, error);
                    return false;
                }
                e.audio = stretchedFile.string();
            }
        }
        fs::create_directories(dir, ec);
        json j{{"version", version}, {"bpm", e.analysis.bpm}, {"measuredBpm", e.analysis.measuredBpm},
               {"stretch", e.analysis.stretch}, {"firstBeat", e.analysis.firstBeat},
               {"beatOffset", e.analysis.beatOffset}, {"seconds", e.analysis.seconds}};
        std::ofstream out(record.string() + ".part", std::ios::binary);
        out << j.dump(1);
        out.close();
        if (out) fs::rename(record.string() + ".part", record, ec);
    }
    // The sidecar wins over what analysis found.
    if (e.bpm) e.analysis.bpm = *e.bpm;
    if (e.beatOffset) e.analysis.beatOffset = *e.beatOffset;
    e.analysis.category = e.category ? *e.category : CategoryOf(e.analysis.bpm);
    return true;
}

Song MusicImport::ToSong(const Entry& e) {
    Song s;
    s.name = e.title;
    s.audio = e.audio;
    s.bpm = e.analysis.bpm;
    s.beatOffset = e.analysis.beatOffset;
    s.category = e.analysis.category;
    s.saveID = e.saveID;
    return s;
}

}  // namespace game
