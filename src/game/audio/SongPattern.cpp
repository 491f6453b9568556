#include "game/audio/SongPattern.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

namespace game {
namespace {

using nlohmann::json;

struct Where {
    std::string base;
    std::string& error;
    bool Fail(const std::string& record, const std::string& field, const std::string& what) {
        error = base + ": " + record + ": field \"" + field + "\": " + what;
        return false;
    }
};

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Chord symbol → root key (in octave 0 above C0 = 12) and intervals of its tones.
bool ParseChord(const std::string& sym, int& root, std::vector<int>& tones) {
    static const std::map<char, int> letters{{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
    if (sym.empty() || !letters.count(sym[0])) return false;
    root = letters.at(sym[0]);
    size_t i = 1;
    if (i < sym.size() && sym[i] == '#') root += 1, ++i;
    else if (i < sym.size() && sym[i] == 'b') root -= 1, ++i;
    root = (root + 12) % 12;
    static const std::map<std::string, std::vector<int>> qualities{
        {"", {0, 4, 7}},        {"m", {0, 3, 7}},        {"7", {0, 4, 7, 10}},   {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"sus2", {0, 2, 7}},     {"sus4", {0, 5, 7}},    {"add9", {0, 4, 7, 14}},
        {"madd9", {0, 3, 7, 14}}, {"5", {0, 7}},          {"dim", {0, 3, 6}},     {"m9", {0, 3, 7, 10, 14}}};
    auto q = qualities.find(sym.substr(i));
    if (q == qualities.end()) return false;
    tones = q->second;
    return true;
}

// A chord-tone degree: 1 root, 3 third, 5 fifth, 7 seventh, 8 octave, 9 ninth, 10, 12 an
// octave up. The chord's own third or fifth is used (a minor third for a minor chord).
int DegreeInterval(int degree, const std::vector<int>& tones) {
    int octave = 0;
    while (degree > 7) {
        degree -= 7;
        octave += 12;
    }
    auto pick = [&](int wantedIndex, int fallback) {
        return wantedIndex < static_cast<int>(tones.size()) ? tones[static_cast<size_t>(wantedIndex)] : fallback;
    };
    int iv = 0;
    switch (degree) {
        case 1: iv = 0; break;
        case 2: iv = 2; break;
        case 3: iv = pick(1, 4); break;
        case 5: iv = tones.size() == 2 ? tones[1] : pick(2, 7); break;
        case 7: iv = tones.size() >= 4 ? tones[3] : 10; break;
        case 4: iv = 5; break;
        case 6: iv = 9; break;
        default: iv = 0;
    }
    return iv % 12 + octave;
}

struct Hit {
    int step;
    int length;
    int velocity;
};

// "x" hit, "X" accent, "o" soft, "-" holds the note before, "." rest.
bool ParseRhythm(const std::string& r, std::vector<Hit>& hits) {
    hits.clear();
    for (int i = 0; i < static_cast<int>(r.size()); ++i) {
        char c = r[static_cast<size_t>(i)];
        if (c == 'x' || c == 'X' || c == 'o') {
            hits.push_back({i, 1, c == 'X' ? 118 : c == 'x' ? 96 : 64});
        } else if (c == '-') {
            if (!hits.empty() && hits.back().step + hits.back().length == i) hits.back().length += 1;
        } else if (c != '.' && c != ' ' && c != '|') {
            return false;
        }
    }
    return true;
}

int Velocity(const json& j, const char* field, int def) {
    auto it = j.find(field);
    return it != j.end() && it->is_number_integer() ? std::clamp(it->get<int>(), 0, 127) : def;
}

}  // namespace

int SongPattern::DrumKey(const std::string& name) {
    static const std::map<std::string, int> keys{
        {"kick", 36}, {"kick2", 35}, {"snare", 38}, {"snare2", 40}, {"rim", 37}, {"clap", 39},
        {"hat", 42},  {"pedal", 44}, {"openhat", 46}, {"crash", 49}, {"crash2", 57}, {"ride", 51},
        {"tomlow", 45}, {"tommid", 47}, {"tomhigh", 50}, {"tamb", 54}, {"cowbell", 56}, {"shaker", 70},
        {"splash", 55}, {"china", 52}, {"woodblock", 76}, {"woodlow", 77}, {"triangle", 81},
        {"bongo", 60}, {"conga", 63}, {"cabasa", 69}};
    auto it = keys.find(name);
    return it == keys.end() ? -1 : it->second;
}

int SongPattern::NoteKey(const std::string& n) {
    int root;
    std::vector<int> tones;
    size_t digits = n.find_first_of("0123456789-");
    if (digits == std::string::npos || digits == 0) return -1;
    if (!ParseChord(n.substr(0, digits), root, tones) || tones.size() != 3 || tones[1] != 4) return -1;
    int octave = 0;
    try {
        size_t used = 0;
        octave = std::stoi(n.substr(digits), &used);
        if (used != n.size() - digits) return -1;
    } catch (...) {
        return -1;
    }
    // Cb and B# cross the octave line.
    int pitch = 12 * (octave + 1) + root;
    if (n.size() > 1 && n[1] == 'b' && n[0] == 'C') pitch -= 12;
    if (n.size() > 1 && n[1] == '#' && n[0] == 'B') pitch += 12;
    return pitch >= 0 && pitch <= 127 ? pitch : -1;
}

std::optional<SongPattern> SongPattern::Parse(const std::string& text, const std::string& fileName,
                                              std::string& error, bool isEffect) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = fileName + ": not valid JSON";
        return std::nullopt;
    }
    return FromJson(j, fileName, error, isEffect);
}

std::optional<SongPattern> SongPattern::FromJson(const json& j, const std::string& where, std::string& error,
                                                 bool isEffect) {
    // The checks below name the fields they expect; a field of some other kind that is read
    // with a default (a "bars" that is an object, a "legato" that is text) throws instead.
    try {
        return Build(j, where, error, isEffect);
    } catch (const json::exception& e) {
        std::string what = e.what();
        if (const size_t end = what.find("] "); what.rfind("[json.", 0) == 0 && end != std::string::npos)
            what = what.substr(end + 2);
        error = where + ": a field holds the wrong kind of value (" + what + ")";
        return std::nullopt;
    }
}

std::optional<SongPattern> SongPattern::Build(const json& j, const std::string& where, std::string& error,
                                              bool isEffect) {
    Where w{where, error};
    SongPattern s;
    if (!j.is_object()) {
        w.Fail("top level", "", "expected an object");
        return std::nullopt;
    }
    if (!isEffect) {
        auto name = j.find("name");
        if (name == j.end() || !name->is_string() || name->get<std::string>().empty()) {
            w.Fail("top level", "name", "expected a non-empty text");
            return std::nullopt;
        }
        s.name = name->get<std::string>();
        auto cat = j.find("category");
        if (cat != j.end() && *cat == "Pop") s.category = PossibleTypes::Pop;
        else if (cat != j.end() && *cat == "EDM") s.category = PossibleTypes::EDM;
        else {
            w.Fail("top level", "category", "expected \"Pop\" or \"EDM\"");
            return std::nullopt;
        }
        auto id = j.find("saveID");
        if (id == j.end() || !id->is_number_integer() || std::abs(id->get<long long>()) > 1000000) {
            w.Fail("top level", "saveID", "expected a whole number");
            return std::nullopt;
        }
        s.saveID = id->get<int>();
    }
    auto bpm = j.find("bpm");
    if (bpm == j.end() || !bpm->is_number_integer() || bpm->get<int>() < SongCatalogue::minBpm ||
        bpm->get<int>() > SongCatalogue::maxBpm) {
        w.Fail("top level", "bpm", "expected a whole number of beats per minute");
        return std::nullopt;
    }
    s.bpm = bpm->get<int>();
    s.score.bpm = s.bpm;
    s.score.tailSeconds = j.value("tail", isEffect ? 0.3 : 2.0);
    if (!std::isfinite(s.score.tailSeconds) || s.score.tailSeconds < 0.0 || s.score.tailSeconds > 10.0) {
        w.Fail("top level", "tail", "expected 0 … 10 seconds");
        return std::nullopt;
    }
    s.score.peak = isEffect ? 0.8f : 0.89f;

    // Tracks.
    std::map<std::string, size_t> trackIndex;
    auto tracks = j.find("tracks");
    if (tracks == j.end() || !tracks->is_array() || tracks->empty() ||
        tracks->size() > static_cast<size_t>(engine::MusicRenderer::maxTracks)) {
        w.Fail("top level", "tracks", "expected 1 … 15 tracks");
        return std::nullopt;
    }
    for (const json& t : *tracks) {
        std::string record = "track " + std::to_string(s.score.tracks.size());
        if (!t.is_object() || !t.contains("name") || !t["name"].is_string()) {
            w.Fail(record, "name", "expected a text");
            return std::nullopt;
        }
        std::string name = t["name"];
        engine::ScoreTrack st;
        st.drums = t.value("drums", false);
        st.program = Velocity(t, "program", 0);
        st.volume = Velocity(t, "volume", 100);
        st.pan = Velocity(t, "pan", 64);
        st.reverb = Velocity(t, "reverb", 40);
        st.chorus = Velocity(t, "chorus", 0);
        if (!trackIndex.emplace(name, s.score.tracks.size()).second) {
            w.Fail(record, "name", "\"" + name + "\" is used by an earlier track");
            return std::nullopt;
        }
        s.score.tracks.push_back(st);
    }

    // Patterns, each expanded once to notes relative to its own start.
    struct Expanded {
        size_t track;
        double lengthBeats;
        std::vector<engine::ScoreNote> notes;
    };
    std::map<std::string, Expanded> patterns;
    auto pats = j.find("patterns");
    if (pats == j.end() || !pats->is_object()) {
        w.Fail("top level", "patterns", "expected an object of patterns");
        return std::nullopt;
    }
    for (auto it = pats->begin(); it != pats->end(); ++it) {
        const std::string record = "pattern \"" + it.key() + "\"";
        const json& p = it.value();
        if (!p.is_object()) {
            w.Fail(record, "", "expected an object");
            return std::nullopt;
        }
        auto tr = p.find("track");
        if (tr == p.end() || !tr->is_string() || !trackIndex.count(tr->get<std::string>())) {
            w.Fail(record, "track", "expected the name of a track");
            return std::nullopt;
        }
        Expanded e;
        e.track = trackIndex[tr->get<std::string>()];
        int bars = p.value("bars", 1);
        if (bars < 1 || bars > 64) {
            w.Fail(record, "bars", "expected 1 … 64");
            return std::nullopt;
        }
        e.lengthBeats = bars * 4.0;
        int transpose = p.value("transpose", 0);
        int vel = p.value("velocity", 100);

        if (p.contains("hits")) {  // drums: one rhythm per drum, one bar or `bars` long
            if (!p["hits"].is_object()) {
                w.Fail(record, "hits", "expected drum rhythms");
                return std::nullopt;
            }
            for (auto h = p["hits"].begin(); h != p["hits"].end(); ++h) {
                int key = DrumKey(h.key());
                std::vector<Hit> hits;
                if (key < 0) {
                    w.Fail(record, "hits", "unknown drum \"" + h.key() + "\"");
                    return std::nullopt;
                }
                std::string r = h.value().is_string() ? h.value().get<std::string>() : "";
                r.erase(std::remove(r.begin(), r.end(), ' '), r.end());
                r.erase(std::remove(r.begin(), r.end(), '|'), r.end());
                if (r.empty() || !ParseRhythm(r, hits)) {
                    w.Fail(record, "hits", "bad rhythm for \"" + h.key() + "\"");
                    return std::nullopt;
                }
                double stepBeats = e.lengthBeats / static_cast<double>(r.size());
                for (const Hit& hit : hits)
                    e.notes.push_back({hit.step * stepBeats, std::max(0.25, hit.length * stepBeats), key,
                                       hit.velocity * vel / 100});
            }
        } else if (p.contains("notes")) {  // melody: "E5:2 G5:2 r:4", lengths in sixteenths
            double beat = 0.0;
            for (const std::string& tok : Words(p["notes"].is_string() ? p["notes"].get<std::string>() : "")) {
                size_t colon = tok.find(':');
                std::string pitch = tok.substr(0, colon);
                bool accent = !tok.empty() && tok.back() == '!';
                int steps = 0;
                try {
                    steps = colon == std::string::npos ? 0 : std::stoi(tok.substr(colon + 1));
                } catch (...) {
                    steps = 0;
                }
                int key = pitch == "r" ? 0 : NoteKey(pitch);
                if (steps < 1 || key < 0) {
                    w.Fail(record, "notes", "bad note \"" + tok + "\"");
                    return std::nullopt;
                }
                double len = steps / static_cast<double>(stepsPerBeat);
                if (pitch != "r")
                    e.notes.push_back({beat, len * p.value("legato", 0.92), key + transpose,
                                       std::min(127, (accent ? 118 : 100) * vel / 100)});
                beat += len;
            }
            if (beat > e.lengthBeats + 1e-9) {
                w.Fail(record, "notes", "the notes are longer than the pattern's bars");
                return std::nullopt;
            }
        } else if (p.contains("chords")) {  // chords, bass and arpeggios from chord symbols
            std::vector<std::string> chords = Words(p["chords"].is_string() ? p["chords"].get<std::string>() : "");
            std::string rhythm = p.value("rhythm", std::string("x---------------"));
            std::vector<Hit> hits;
            if (chords.empty() || (static_cast<int>(chords.size()) % bars != 0 && bars % static_cast<int>(chords.size()) != 0)) {
                w.Fail(record, "chords", "expected one or more chords per bar");
                return std::nullopt;
            }
            if (!ParseRhythm(rhythm, hits) || rhythm.empty()) {
                w.Fail(record, "rhythm", "expected x, X, o, - and . only");
                return std::nullopt;
            }
            std::vector<int> degrees;
            for (const std::string& d : Words(p.value("degrees", std::string()))) {
                int v = std::atoi(d.c_str());
                if (v < 1 || v > 15) {
                    w.Fail(record, "degrees", "bad degree \"" + d + "\"");
                    return std::nullopt;
                }
                degrees.push_back(v);
            }
            int octave = p.value("octave", 4);
            int center = 12 * (octave + 1) + 4;  // voicings gather around E of the octave
            double chordBeats = e.lengthBeats / static_cast<double>(chords.size());
            double stepBeats = 4.0 / static_cast<double>(rhythm.size());
            size_t nextDegree = 0;
            for (int bar = 0; bar < bars; ++bar) {
                for (const Hit& hit : hits) {
                    double start = bar * 4.0 + hit.step * stepBeats;
                    size_t ci = std::min(chords.size() - 1, static_cast<size_t>(start / chordBeats + 1e-9));
                    int root;
                    std::vector<int> tones;
                    if (!ParseChord(chords[ci], root, tones)) {
                        w.Fail(record, "chords", "unknown chord \"" + chords[ci] + "\"");
                        return std::nullopt;
                    }
                    double len = hit.length * stepBeats * p.value("legato", 0.95);
                    int v = hit.velocity * vel / 100;
                    if (degrees.empty()) {  // the whole chord, each tone near the centre
                        for (int iv : tones) {
                            int pc = (root + iv) % 12;
                            int key = center - 6 + ((pc - (center - 6)) % 12 + 12) % 12;
                            e.notes.push_back({start, len, key + transpose, v});
                        }
                    } else {  // one chord tone per hit, from the root in `octave`
                        int d = degrees[nextDegree++ % degrees.size()];
                        int key = 12 * (octave + 1) + root + DegreeInterval(d, tones);
                        e.notes.push_back({start, len, key + transpose, v});
                    }
                }
            }
        } else {
            w.Fail(record, "", "expected \"hits\", \"notes\" or \"chords\"");
            return std::nullopt;
        }
        patterns.emplace(it.key(), std::move(e));
    }

    // Sections play patterns looped from the section's start.
    auto secs = j.find("sections");
    if (secs == j.end() || !secs->is_array() || secs->empty()) {
        w.Fail("top level", "sections", "expected a list of sections");
        return std::nullopt;
    }
    double beat = 0.0;
    for (size_t si = 0; si < secs->size(); ++si) {
        const json& sec = (*secs)[si];
        std::string record = "section " + std::to_string(si);
        if (sec.is_object() && sec.contains("name") && sec["name"].is_string())
            record += " (\"" + sec["name"].get<std::string>() + "\")";
        int bars = sec.is_object() ? sec.value("bars", 0) : 0;
        if (bars < 1 || bars > 128) {
            w.Fail(record, "bars", "expected 1 … 128");
            return std::nullopt;
        }
        double sectionBeats = bars * 4.0;
        if (!sec.contains("play") || !sec["play"].is_array()) {
            w.Fail(record, "play", "expected a list of pattern names");
            return std::nullopt;
        }
        for (const json& name : sec["play"]) {
            if (!name.is_string() || !patterns.count(name.get<std::string>())) {
                w.Fail(record, "play", "unknown pattern " + name.dump());
                return std::nullopt;
            }
            const Expanded& e = patterns.at(name.get<std::string>());
            for (double loop = 0.0; loop < sectionBeats - 1e-9; loop += e.lengthBeats)
                for (const engine::ScoreNote& n : e.notes) {
                    if (loop + n.startBeat >= sectionBeats - 1e-9) continue;
                    engine::ScoreNote copy = n;
                    copy.startBeat += beat + loop;
                    s.score.tracks[e.track].notes.push_back(copy);
                }
        }
        beat += sectionBeats;
    }
    s.score.lengthBeats = beat;
    if (auto len = j.find("lengthBeats"); len != j.end()) {  // effects end before their bar does
        if (!len->is_number() || *len <= 0.0 || *len > beat) {
            w.Fail("top level", "lengthBeats", "expected more than 0 and at most the sections' length");
            return std::nullopt;
        }
        s.score.lengthBeats = len->get<double>();
    }
    for (engine::ScoreTrack& t : s.score.tracks)
        std::stable_sort(t.notes.begin(), t.notes.end(),
                         [](const engine::ScoreNote& a, const engine::ScoreNote& b) { return a.startBeat < b.startBeat; });
    return s;
}

}  // namespace game
