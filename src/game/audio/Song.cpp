/*
 * Reads the song list from JSON text, checks each record and attaches playable music. Load runs
 * the whole path: file to text, Parse for the records, LoadMusic for the clips. The two stages
 * treat trouble differently: a bad record fails the entire list with one error line, while music
 * that cannot be had costs just that song, unless no song remains.
 */
#include "game/audio/Song.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/Log.h"
#include "game/audio/SoundSynth.h"

namespace game {
namespace {

using nlohmann::json;

// Builds the one-line error for the record being checked. It holds references to the caller's file
// name and error string, so it must not outlive them; record is rewritten as parsing moves from
// song to song.
struct Checker {
    const std::string& file;
    std::string& error;
    std::string record;

    // Returns false so that a check can report and leave in one statement. A message reads like:
    // songs.json: song 2 ("Name"): field "bpm": expected a whole number.
    bool Fail(const std::string& field, const std::string& what) {
        error = file + ": " + record + ": field \"" + field + "\": " + what;
        return false;
    }
};

// A relative path that stays inside its folder.
bool SafeRelativePath(const std::string& text) {
    std::filesystem::path p(text);
    if (text.empty() || p.is_absolute() || p.has_root_name()) return false;
    // Compares whole path components, so "a..b.ogg" passes while "music/../x.ogg" is refused.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// Fills s field by field and stops at the first bad one. On false, s is partly filled and the
// caller must drop it. The clip itself is left unset for LoadMusic.
bool ParseSong(const json& j, Checker& c, Song& s) {
    if (!j.is_object()) return c.Fail("", "expected an object");
    auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
        return c.Fail("name", "expected a non-empty text");
    s.name = name->get<std::string>();
    // From here on, messages about this song carry its name as well as its position.
    c.record += " (\"" + s.name + "\")";

    auto audio = j.find("audio");
    if (audio == j.end() || !audio->is_string()) return c.Fail("audio", "expected the music's file or a generated track");
    s.audio = audio->get<std::string>();
    // rfind with position 0 can match at the very start alone, which makes it a "starts with"
    // test. The parsed track is used here as a yes or no; LoadMusic parses the reference again to
    // build the clip.
    if (s.audio.rfind(SongCatalogue::generatedPrefix, 0) == 0) {
        if (!SoundSynth::ParseGenerated(s.audio.substr(std::string(SongCatalogue::generatedPrefix).size())))
            return c.Fail("audio", "unknown generated track \"" + s.audio + "\"");
    } else if (!SafeRelativePath(s.audio)) {
        return c.Fail("audio", "expected a path inside the assets folder, got \"" + s.audio + "\"");
    }

    auto bpm = j.find("bpm");
    if (bpm == j.end() || !bpm->is_number_integer()) return c.Fail("bpm", "expected a whole number");
    // Read wide and range-checked before narrowing: 4294967416 cast straight to a 32-bit int would
    // become 120 and pass.
    long long b = bpm->get<long long>();
    if (b < SongCatalogue::minBpm || b > SongCatalogue::maxBpm)
        return c.Fail("bpm", "expected " + std::to_string(SongCatalogue::minBpm) + " … " +
                                 std::to_string(SongCatalogue::maxBpm) + ", got " + std::to_string(b));
    s.bpm = static_cast<int>(b);

    s.beatOffset = 0.0f;
    // Optional, in contrast to bpm: a missing offset means the beat grid starts with the clip.
    if (auto off = j.find("beatOffset"); off != j.end()) {
        if (!off->is_number() || !std::isfinite(off->get<double>()) || std::fabs(off->get<double>()) > 1000.0)
            return c.Fail("beatOffset", "expected a number of beats");
        s.beatOffset = off->get<float>();
    }

    auto cat = j.find("category");
    if (cat == j.end()) return c.Fail("category", "expected \"Pop\" or \"EDM\"");
    // Accepts the name or the enum's number, 0 for Pop and 1 for EDM. Yours (2) is refused, so a
    // catalogue file cannot claim the category of the player's own music.
    if (cat->is_string() && cat->get<std::string>() == "Pop") s.category = PossibleTypes::Pop;
    else if (cat->is_string() && cat->get<std::string>() == "EDM") s.category = PossibleTypes::EDM;
    else if (cat->is_number_integer() && (cat->get<int>() == 0 || cat->get<int>() == 1))
        s.category = static_cast<PossibleTypes>(cat->get<int>());
    else return c.Fail("category", "expected \"Pop\" or \"EDM\", got " + cat->dump());

    auto id = j.find("saveID");
    if (id == j.end() || !id->is_number_integer()) return c.Fail("saveID", "expected a whole number");
    long long v = id->get<long long>();
    if (v < -1000000 || v > 1000000) return c.Fail("saveID", "out of range: " + std::to_string(v));
    s.saveID = static_cast<int>(v);

    s.coverSprite.clear();
    if (auto cover = j.find("cover"); cover != j.end()) {
        if (!cover->is_string() || !SafeRelativePath(cover->get<std::string>()))
            return c.Fail("cover", "expected a path inside the assets folder");
        s.coverSprite = cover->get<std::string>();
    }
    return true;
}

}  // namespace

// All or nothing: the first faulty record ends the parse and no partial list is returned.
// Exceptions are switched off in json::parse, so malformed text comes back as a discarded value to
// test for.
std::optional<std::vector<Song>> SongCatalogue::Parse(const std::string& text, const std::string& fileName,
                                                      std::string& error) {
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        error = fileName + ": not valid JSON";
        return std::nullopt;
    }
    Checker c{fileName, error, "top level"};
    auto list = root.is_object() ? root.find("songs") : root.end();
    if (!root.is_object() || list == root.end() || !list->is_array()) {
        c.Fail("songs", "expected a list of songs");
        return std::nullopt;
    }
    if (list->empty()) {
        c.Fail("songs", "the list is empty");
        return std::nullopt;
    }
    std::vector<Song> songs;
    std::set<int> ids;
    for (size_t i = 0; i < list->size(); ++i) {
        c.record = "song " + std::to_string(i);
        Song s;
        if (!ParseSong((*list)[i], c, s)) return std::nullopt;
        // insert reports false for an id already in the set. Two songs sharing an id would share
        // their saved progress.
        if (!ids.insert(s.saveID).second) {
            c.Fail("saveID", std::to_string(s.saveID) + " is used by an earlier song");
            return std::nullopt;
        }
        songs.push_back(std::move(s));
    }
    return songs;
}

std::optional<std::vector<Song>> SongCatalogue::Load(const std::string& path, const std::string& assetsDir,
                                                     std::string& error) {
    std::string fileName = std::filesystem::path(path).filename().string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fileName + ": cannot be read (" + path + ")";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto songs = Parse(text.str(), fileName, error);
    if (!songs) return std::nullopt;
    LoadMusic(*songs, assetsDir);
    // Parse has already refused an empty list, so an empty one here means LoadMusic dropped every
    // song.
    if (songs->empty()) {
        error = fileName + ": no song has playable music";
        return std::nullopt;
    }
    return songs;
}

// Moves the playable songs into a new vector in their old order and then replaces the caller's
// list. Positions can therefore shift when a song is dropped; saveID stays the lasting way to
// refer to one.
void SongCatalogue::LoadMusic(std::vector<Song>& songs, const std::string& assetsDir) {
    std::vector<Song> kept;
    for (Song& s : songs) {
        if (s.audio.rfind(generatedPrefix, 0) == 0) {
            auto track = SoundSynth::ParseGenerated(s.audio.substr(std::string(generatedPrefix).size()));
            // An unknown track yields a null clip and so takes the same way out as a file that
            // fails to load.
            s.song = track ? SoundSynth::TestSong(s.name, s.bpm, *track) : nullptr;
        } else {
            s.song = engine::AudioClip::Load((std::filesystem::path(assetsDir) / s.audio).string());
        }
        if (!s.song) {
            engine::Log::Warning("song \"{}\": its music \"{}\" cannot be played; the song is left out", s.name, s.audio);
            continue;
        }
        kept.push_back(std::move(s));
    }
    songs = std::move(kept);
}

}  // namespace game
