/*
 * Turns a JSON description of a song or sound effect into a score: for each track, a time-ordered
 * list of notes. Build runs the stages in sequence: header, tracks, patterns, sections. Each
 * pattern is expanded once into notes relative to its own start, and the sections then copy those
 * notes to their place in the song. The stages report bad data by throwing DataFault, which
 * FromJson turns into an error line and an empty result, so a caller gets a complete pattern or
 * none.
 */
#include "game/audio/SongPattern.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

#include "game/core/JsonReader.h"

namespace game {
namespace {

using nlohmann::json;

// Splits on any run of whitespace; empty or blank text gives an empty list, which callers have to
// expect.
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
    // Wraps into 0 … 11: Cb goes from -1 to 11 and B# from 12 to 0. The octave crossed on the way
    // is lost here, and NoteKey puts it back.
    root = (root + 12) % 12;
    static const std::map<std::string, std::vector<int>> qualities{
        {"", {0, 4, 7}},        {"m", {0, 3, 7}},        {"7", {0, 4, 7, 10}},   {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"sus2", {0, 2, 7}},     {"sus4", {0, 5, 7}},    {"add9", {0, 4, 7, 14}},
        {"madd9", {0, 3, 7, 14}}, {"5", {0, 7}},          {"dim", {0, 3, 6}},     {"m9", {0, 3, 7, 10, 14}}};
    // Whatever follows the letter and accidental must match a quality exactly. "Bbm7" splits into
    // B, b and "m7", giving root 10 and tones 0, 3, 7, 10.
    auto q = qualities.find(sym.substr(i));
    if (q == qualities.end()) return false;
    tones = q->second;
    return true;
}

// A chord-tone degree: 1 root, 3 third, 5 fifth, 7 seventh, 8 octave, 9 ninth, 10, 12 an
// octave up. The chord's own third or fifth is used (a minor third for a minor chord).
int DegreeInterval(int degree, const std::vector<int>& tones) {
    // Degrees repeat every seven steps, each round adding 12 semitones. Degree 10 becomes 3 plus
    // an octave: 15 over a minor chord, 16 over a major one.
    int octave = 0;
    while (degree > 7) {
        degree -= 7;
        octave += 12;
    }
    // Takes the tone at a position in the chord, or the fallback if the chord is too short. As the
    // choice is by position, degree 3 of a sus4 chord gives its fourth, 5.
    auto pick = [&](int wantedIndex, int fallback) {
        return wantedIndex < static_cast<int>(tones.size()) ? tones[static_cast<size_t>(wantedIndex)] : fallback;
    };
    int iv = 0;
    switch (degree) {
        case 1: iv = 0; break;
        case 2: iv = 2; break;
        case 3: iv = pick(1, 4); break;
        // A two-tone power chord keeps its fifth at index 1 instead of 2.
        case 5: iv = tones.size() == 2 ? tones[1] : pick(2, 7); break;
        // A triad has no seventh of its own, so a minor seventh, 10, is used.
        case 7: iv = tones.size() >= 4 ? tones[3] : 10; break;
        case 4: iv = 5; break;
        case 6: iv = 9; break;
        default: iv = 0;
    }
    return iv % 12 + octave;
}

// One struck note of a rhythm. Step and length count characters of the rhythm text, and each
// caller scales them to beats by its own step size.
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
            // A hold counts only if it directly follows the note's current end. In "x--.-" the
            // note reaches length 3 and the last dash, after the rest, is ignored; so is a dash
            // before the first hit.
            if (!hits.empty() && hits.back().step + hits.back().length == i) hits.back().length += 1;
        } else if (c != '.' && c != ' ' && c != '|') {
            return false;
        }
    }
    return true;
}

// Reads a 0 … 127 setting of any kind, not just loudness: ReadTracks uses it for program, volume,
// pan, reverb and chorus. Out-of-range integers are clamped; a missing or non-integer field
// quietly takes the default.
int Velocity(const json& j, const char* field, int def) {
    auto it = j.find(field);
    return it != j.end() && it->is_number_integer() ? std::clamp(it->get<int>(), 0, 127) : def;
}

}  // namespace

// Maps a drum name to its key in the General MIDI percussion map. An unknown name gives -1, which
// ExpandHits reports as a fault.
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

// Converts a note name to its MIDI key, or -1 if it is malformed or outside 0 … 127. E5 is 12 * (5
// + 1) + 4 = 76, and C4 is 60. The octave starts at the first digit or minus sign, so C-1 is key
// 0.
int SongPattern::NoteKey(const std::string& n) {
    int root;
    std::vector<int> tones;
    size_t digits = n.find_first_of("0123456789-");
    if (digits == std::string::npos || digits == 0) return -1;
    // The letter and accidental are read by the chord parser. Demanding a plain major triad
    // rejects leftover quality text: "Em5" would give a third of 3, not 4.
    if (!ParseChord(n.substr(0, digits), root, tones) || tones.size() != 3 || tones[1] != 4) return -1;
    int octave = 0;
    try {
        size_t used = 0;
        octave = std::stoi(n.substr(digits), &used);
        // stoi stops quietly at the first character it cannot use, so the count is compared to
        // refuse names like "E5x".
        if (used != n.size() - digits) return -1;
    } catch (...) {
        return -1;
    }
    // Cb and B# cross the octave line.
    int pitch = 12 * (octave + 1) + root;
    // Cb4 first comes out as 60 + 11 = 71 and drops to 59, just below C4. B#4 comes out as 60 and
    // rises to 72, the same key as C5.
    if (n.size() > 1 && n[1] == 'b' && n[0] == 'C') pitch -= 12;
    if (n.size() > 1 && n[1] == '#' && n[0] == 'B') pitch += 12;
    return pitch >= 0 && pitch <= 127 ? pitch : -1;
}

// Handles malformed JSON text itself and leaves the rest to FromJson, so both entry points report
// faults in the content the same way.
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
        return Build(j, isEffect);
    } catch (const DataFault& fault) {
        error = fault.Text(where);
        return std::nullopt;
    } catch (const json::exception& e) {
        std::string what = e.what();
        // The library's messages open with a tag such as "[json.exception.type_error.302] "; it is
        // cut so the error line keeps just the readable part.
        if (const size_t end = what.find("] "); what.rfind("[json.", 0) == 0 && end != std::string::npos)
            what = what.substr(end + 2);
        error = where + ": a field holds the wrong kind of value (" + what + ")";
        return std::nullopt;
    }
}

namespace {

// One pattern expanded once to notes relative to its own start, for one track.
struct Expanded {
    // Index into the score's track list, as handed out by ReadTracks.
    size_t track;
    double lengthBeats;
    std::vector<engine::ScoreNote> notes;
};

// The song's own fields: name, category and saveID (not for an effect), tempo, tail and peak.
void ReadHeader(const json& j, bool isEffect, SongPattern& s) {
    if (!j.is_object()) {
        throw DataFault("", "expected an object", "top level");
    }
    // An effect skips these three fields altogether: they are neither required nor checked, and
    // keep their defaults.
    if (!isEffect) {
        auto name = j.find("name");
        if (name == j.end() || !name->is_string() || name->get<std::string>().empty()) {
            throw DataFault("name", "expected a non-empty text", "top level");
        }
        s.name = name->get<std::string>();
        auto cat = j.find("category");
        if (cat != j.end() && *cat == "Pop") s.category = PossibleTypes::Pop;
        else if (cat != j.end() && *cat == "EDM") s.category = PossibleTypes::EDM;
        else {
            throw DataFault("category", "expected \"Pop\" or \"EDM\"", "top level");
        }
        auto id = j.find("saveID");
        if (id == j.end() || !id->is_number_integer() || std::abs(id->get<long long>()) > 1000000) {
            throw DataFault("saveID", "expected a whole number", "top level");
        }
        s.saveID = id->get<int>();
    }
    auto bpm = j.find("bpm");
    if (bpm == j.end() || !bpm->is_number_integer() || bpm->get<int>() < SongCatalogue::minBpm ||
        bpm->get<int>() > SongCatalogue::maxBpm) {
        throw DataFault("bpm", "expected a whole number of beats per minute", "top level");
    }
    s.bpm = bpm->get<int>();
    s.score.bpm = s.bpm;
    // A missing tail defaults to 2 seconds for a song and 0.3 for an effect. A tail that is not a
    // number throws a json exception, which FromJson reports.
    s.score.tailSeconds = j.value("tail", isEffect ? 0.3 : 2.0);
    if (!std::isfinite(s.score.tailSeconds) || s.score.tailSeconds < 0.0 || s.score.tailSeconds > 10.0) {
        throw DataFault("tail", "expected 0 … 10 seconds", "top level");
    }
    s.score.peak = isEffect ? 0.8f : 0.89f;
}

// The instruments, in order; the index of each by its name.
std::map<std::string, size_t> ReadTracks(const json& j, SongPattern& s) {
    std::map<std::string, size_t> trackIndex;
    auto tracks = j.find("tracks");
    if (tracks == j.end() || !tracks->is_array() || tracks->empty() ||
        tracks->size() > static_cast<size_t>(engine::MusicRenderer::maxTracks)) {
        throw DataFault("tracks", "expected 1 … 15 tracks", "top level");
    }
    for (const json& t : *tracks) {
        // Faults name the track by position, because the name may be the very thing that is
        // missing or repeated.
        std::string record = "track " + std::to_string(s.score.tracks.size());
        if (!t.is_object() || !t.contains("name") || !t["name"].is_string()) {
            throw DataFault("name", "expected a text", record);
        }
        std::string name = t["name"];
        engine::ScoreTrack st;
        st.drums = t.value("drums", false);
        st.program = Velocity(t, "program", 0);
        st.volume = Velocity(t, "volume", 100);
        st.pan = Velocity(t, "pan", 64);
        st.reverb = Velocity(t, "reverb", 40);
        st.chorus = Velocity(t, "chorus", 0);
        // The index stored is the track list's size before the push below, so it is the position
        // this track is about to take. The two statements must stay in step, or patterns would
        // write to the wrong track.
        if (!trackIndex.emplace(name, s.score.tracks.size()).second) {
            throw DataFault("name", "\"" + name + "\" is used by an earlier track", record);
        }
        s.score.tracks.push_back(st);
    }
    return trackIndex;
}

// Drums: one rhythm per drum, one bar or `bars` long.
void ExpandHits(const std::string& record, const json& p, int vel, Expanded& e) {
    if (!p["hits"].is_object()) {
        throw DataFault("hits", "expected drum rhythms", record);
    }
    for (auto h = p["hits"].begin(); h != p["hits"].end(); ++h) {
        int key = SongPattern::DrumKey(h.key());
        std::vector<Hit> hits;
        if (key < 0) {
            throw DataFault("hits", "unknown drum \"" + h.key() + "\"", record);
        }
        std::string r = h.value().is_string() ? h.value().get<std::string>() : "";
        // Separators are removed before parsing because a character's position is its step number
        // and the text's length sets the step size.
        r.erase(std::remove(r.begin(), r.end(), ' '), r.end());
        r.erase(std::remove(r.begin(), r.end(), '|'), r.end());
        if (r.empty() || !ParseRhythm(r, hits)) {
            throw DataFault("hits", "bad rhythm for \"" + h.key() + "\"", record);
        }
        // The rhythm is stretched over the whole pattern: 16 characters over one bar give a
        // quarter beat each, and so do 32 over two bars. The empty text refused above would divide
        // by zero here.
        double stepBeats = e.lengthBeats / static_cast<double>(r.size());
        // The pattern's velocity acts as a percentage in integer arithmetic: an accent of 118 at
        // velocity 80 becomes 94. Short steps are lengthened to at least a quarter beat.
        for (const Hit& hit : hits)
            e.notes.push_back({hit.step * stepBeats, std::max(0.25, hit.length * stepBeats), key,
                               hit.velocity * vel / 100});
    }
}

// A melody: "E5:2 G5:2 r:4", lengths in sixteenths.
void ExpandNotes(const std::string& record, const json& p, int transpose, int vel, Expanded& e) {
    double beat = 0.0;
    for (const std::string& tok : Words(p["notes"].is_string() ? p["notes"].get<std::string>() : "")) {
        size_t colon = tok.find(':');
        std::string pitch = tok.substr(0, colon);
        bool accent = !tok.empty() && tok.back() == '!';
        int steps = 0;
        try {
            // stoi stops at a trailing "!", so "E5:2!" yields 2 steps and the accent flag. A
            // missing or unreadable length ends up as 0 and is refused below.
            steps = colon == std::string::npos ? 0 : std::stoi(tok.substr(colon + 1));
        } catch (...) {
            steps = 0;
        }
        // A rest gets key 0 merely to pass the check below; no note is made for it.
        int key = pitch == "r" ? 0 : SongPattern::NoteKey(pitch);
        if (steps < 1 || key < 0) {
            throw DataFault("notes", "bad note \"" + tok + "\"", record);
        }
        double len = steps / static_cast<double>(SongPattern::stepsPerBeat);
        // Legato shortens the sounding note but not the time it occupies, leaving a small gap
        // before the next. The cap matters for loud accents: 118 at velocity 120 would be 141.
        if (pitch != "r")
            e.notes.push_back({beat, len * p.value("legato", 0.92), key + transpose,
                               std::min(127, (accent ? 118 : 100) * vel / 100)});
        beat += len;
    }
    // The small tolerance absorbs rounding in the summed lengths. A melody shorter than its bars
    // is accepted, and the remainder is silent until the pattern repeats.
    if (beat > e.lengthBeats + 1e-9) {
        throw DataFault("notes", "the notes are longer than the pattern's bars", record);
    }
}

// Chords, bass and arpeggios from chord symbols.
void ExpandChords(const std::string& record, const json& p, int bars, int transpose, int vel, Expanded& e) {
    std::vector<std::string> chords = Words(p["chords"].is_string() ? p["chords"].get<std::string>() : "");
    std::string rhythm = p.value("rhythm", std::string("x---------------"));
    std::vector<Hit> hits;
    // Chords must spread evenly over the bars: 4 bars take 2 chords (two bars each) or 8 (two per
    // bar), but not 3. The empty test comes first because the modulo would otherwise divide by
    // zero.
    if (chords.empty() || (static_cast<int>(chords.size()) % bars != 0 && bars % static_cast<int>(chords.size()) != 0)) {
        throw DataFault("chords", "expected one or more chords per bar", record);
    }
    if (!ParseRhythm(rhythm, hits) || rhythm.empty()) {
        throw DataFault("rhythm", "expected x, X, o, - and . only", record);
    }
    std::vector<int> degrees;
    for (const std::string& d : Words(p.value("degrees", std::string()))) {
        // atoi gives 0 for text that is not a number, which the range test then refuses.
        int v = std::atoi(d.c_str());
        if (v < 1 || v > 15) {
            throw DataFault("degrees", "bad degree \"" + d + "\"", record);
        }
        degrees.push_back(v);
    }
    int octave = p.value("octave", 4);
    // Octave 4 gives 12 * 5 + 4 = 64.
    int center = 12 * (octave + 1) + 4;  // voicings gather around E of the octave
    double chordBeats = e.lengthBeats / static_cast<double>(chords.size());
    // The rhythm text spans exactly one bar of four beats, whatever its length, and is repeated in
    // each bar.
    double stepBeats = 4.0 / static_cast<double>(rhythm.size());
    // Carries on across bar lines instead of restarting. With 3 degrees and 4 hits per bar, the
    // second bar begins on the second degree.
    size_t nextDegree = 0;
    for (int bar = 0; bar < bars; ++bar) {
        for (const Hit& hit : hits) {
            double start = bar * 4.0 + hit.step * stepBeats;
            // A hit on a chord boundary must take the new chord even if the division lands a hair
            // below a whole number, hence the small addition. With 2 beats per chord, a hit at
            // beat 6 picks index 3. The minimum keeps the index inside the list.
            size_t ci = std::min(chords.size() - 1, static_cast<size_t>(start / chordBeats + 1e-9));
            int root;
            std::vector<int> tones;
            if (!ParseChord(chords[ci], root, tones)) {
                throw DataFault("chords", "unknown chord \"" + chords[ci] + "\"", record);
            }
            // A held hit can outlast its chord's span; it keeps the tones of the chord it started
            // on.
            double len = hit.length * stepBeats * p.value("legato", 0.95);
            int v = hit.velocity * vel / 100;
            if (degrees.empty()) {  // the whole chord, each tone near the centre
                for (int iv : tones) {
                    int pc = (root + iv) % 12;
                    // Places each tone in the twelve keys from center - 6 to center + 5, which is
                    // 58 … 69 for octave 4. C major becomes 60, 64, 67 and F major 65, 69, 60, so
                    // changing chords moves the voices little. The second modulo is needed because
                    // the first can be negative in C++.
                    int key = center - 6 + ((pc - (center - 6)) % 12 + 12) % 12;
                    e.notes.push_back({start, len, key + transpose, v});
                }
            } else {  // one chord tone per hit, from the root in `octave`
                int d = degrees[nextDegree++ % degrees.size()];
                // Here the tone is not folded towards the centre, so bass lines and arpeggios keep
                // their direction. For Am in octave 2 the root is 36 + 9 = 45, degree 3 gives 48
                // and degree 10 gives 60.
                int key = 12 * (octave + 1) + root + DegreeInterval(d, tones);
                e.notes.push_back({start, len, key + transpose, v});
            }
        }
    }
}

// Checks the fields shared by the pattern kinds, then hands over to the expander for its content.
// The bar limit enforced here keeps lengthBeats at 4 or more, which the divisions in the expanders
// and the repeat loop in PlaySections depend on.
Expanded ExpandPattern(const std::string& record, const json& p, const std::map<std::string, size_t>& trackIndex) {
    if (!p.is_object()) {
        throw DataFault("", "expected an object", record);
    }
    auto tr = p.find("track");
    if (tr == p.end() || !tr->is_string() || !trackIndex.count(tr->get<std::string>())) {
        throw DataFault("track", "expected the name of a track", record);
    }
    Expanded e;
    e.track = trackIndex.at(tr->get<std::string>());
    int bars = p.value("bars", 1);
    if (bars < 1 || bars > 64) {
        throw DataFault("bars", "expected 1 … 64", record);
    }
    e.lengthBeats = bars * 4.0;
    int transpose = p.value("transpose", 0);
    int vel = p.value("velocity", 100);


    // The first kind present wins, in this order, if a pattern holds several. Transpose is not
    // passed to drums, where the key selects the instrument and not a pitch.
    if (p.contains("hits")) ExpandHits(record, p, vel, e);
    else if (p.contains("notes")) ExpandNotes(record, p, transpose, vel, e);
    else if (p.contains("chords")) ExpandChords(record, p, bars, transpose, vel, e);
    else throw DataFault("", "expected \"hits\", \"notes\" or \"chords\"", record);
    return e;
}

// Expands each pattern whether or not a section plays it, so a fault in an unused pattern still
// fails the whole parse.
std::map<std::string, Expanded> ExpandPatterns(const json& j, const std::map<std::string, size_t>& trackIndex) {
    std::map<std::string, Expanded> patterns;
    auto pats = j.find("patterns");
    if (pats == j.end() || !pats->is_object()) {
        throw DataFault("patterns", "expected an object of patterns", "top level");
    }
    for (auto it = pats->begin(); it != pats->end(); ++it)
        patterns.emplace(it.key(), ExpandPattern("pattern \"" + it.key() + "\"", it.value(), trackIndex));
    return patterns;
}

// The sections play patterns looped from each section's start; the song's length follows them.
void PlaySections(const json& j, const std::map<std::string, Expanded>& patterns, SongPattern& s) {
    auto secs = j.find("sections");
    if (secs == j.end() || !secs->is_array() || secs->empty()) {
        throw DataFault("sections", "expected a list of sections", "top level");
    }
    // Start of the current section in beats from the start of the song; after the loop it is the
    // total length.
    double beat = 0.0;
    for (size_t si = 0; si < secs->size(); ++si) {
        const json& sec = (*secs)[si];
        std::string record = "section " + std::to_string(si);
        if (sec.is_object() && sec.contains("name") && sec["name"].is_string())
            record += " (\"" + sec["name"].get<std::string>() + "\")";
        // A section that is not an object counts as 0 bars and is refused right below, before its
        // other fields are looked up.
        int bars = sec.is_object() ? sec.value("bars", 0) : 0;
        if (bars < 1 || bars > 128) {
            throw DataFault("bars", "expected 1 … 128", record);
        }
        double sectionBeats = bars * 4.0;
        if (!sec.contains("play") || !sec["play"].is_array()) {
            throw DataFault("play", "expected a list of pattern names", record);
        }
        // The listed patterns sound together: each one starts at the section's beginning, not
        // after the one before it.
        for (const json& name : sec["play"]) {
            if (!name.is_string() || !patterns.count(name.get<std::string>())) {
                throw DataFault("play", "unknown pattern " + name.dump(), record);
            }
            const Expanded& e = patterns.at(name.get<std::string>());
            // Repeats the pattern until the section is full, cutting the last round if needed. A
            // 16-beat pattern in a 24-beat section plays once whole, then its notes from the first
            // 8 beats. The tolerance prevents an extra round caused by rounding.
            for (double loop = 0.0; loop < sectionBeats - 1e-9; loop += e.lengthBeats)
                for (const engine::ScoreNote& n : e.notes) {
                    // Tested on the start alone: a note that begins in time keeps its full length
                    // and may ring into the next section.
                    if (loop + n.startBeat >= sectionBeats - 1e-9) continue;
                    // Shifted on a copy, as the expanded pattern is shared by later rounds and
                    // sections.
                    engine::ScoreNote copy = n;
                    copy.startBeat += beat + loop;
                    s.score.tracks[e.track].notes.push_back(copy);
                }
        }
        beat += sectionBeats;
    }
    s.score.lengthBeats = beat;
    // Can shorten the score but not extend it. Notes that start after the new end are not removed
    // from their tracks here.
    if (auto len = j.find("lengthBeats"); len != j.end()) {  // effects end before their bar does
        if (!len->is_number() || *len <= 0.0 || *len > beat) {
            throw DataFault("lengthBeats", "expected more than 0 and at most the sections' length", "top level");
        }
        s.score.lengthBeats = len->get<double>();
    }
}

}  // namespace

// The order matters: ReadTracks creates the tracks and their indices, ExpandPatterns resolves
// names through those indices, and PlaySections appends to the tracks. Faults pass through
// uncaught to FromJson.
SongPattern SongPattern::Build(const json& j, bool isEffect) {
    SongPattern s;
    ReadHeader(j, isEffect, s);
    const std::map<std::string, size_t> trackIndex = ReadTracks(j, s);
    PlaySections(j, ExpandPatterns(j, trackIndex), s);
    // PlaySections appends pattern by pattern, so a track fed by two patterns is not yet in time
    // order. The stable sort keeps notes with equal starts in the order they were added.
    for (engine::ScoreTrack& t : s.score.tracks)
        std::stable_sort(t.notes.begin(), t.notes.end(),
                         [](const engine::ScoreNote& a, const engine::ScoreNote& b) { return a.startBeat < b.startBeat; });
    return s;
}

}  // namespace game
