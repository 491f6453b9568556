/*
 * Reads the analytics log in a data directory and prints a table of funnel counts for each song
 * and level. RunAnalyticsReport gives each non-blank line to ParseLine, finds the event's column
 * in funnelEvents and adds one to the row of its song and level. Printing waits until the whole
 * file is read, because the first column is as wide as the longest name. The result is 2 when the
 * file cannot be opened or read, otherwise 0, even if damaged lines were skipped.
 */
#include "platform/AnalyticsReport.h"

#include "platform/FileAnalytics.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <map>
#include <optional>
#include <set>

namespace platform {
namespace {

// The funnel's columns and the events that count for each, in funnel order.
constexpr std::array<const char*, 6> funnelEvents = {"song_click", "song_start", "song_end",
                                                     "song_fail", "continue_impression", "song_revive"};
// Index i means the same step here, in funnelEvents and in SongRow::counts, so a new step must go
// into all three at the same place.
constexpr std::array<const char*, 6> funnelHeaders = {"clicks", "starts", "ends", "fails", "revive offers",
                                                      "revive taps"};

struct SongRow {
    std::string name;
    int64_t level = 0;
    std::array<int64_t, 6> counts{};
};

// `songName` and `level` stay unset when the line lacks them or gives them another type; `session`
// is then empty.
struct LineEvent {
    std::string name;
    std::optional<std::string> songName;
    std::optional<int64_t> level;
    std::string session;
};

// A line is an object with a string "name" and "params" of [string, string|integer] pairs.
std::optional<LineEvent> ParseLine(const std::string& line) {
    const nlohmann::json root = nlohmann::json::parse(line, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    const auto name = root.find("name");
    const auto params = root.find("params");
    if (name == root.end() || !name->is_string() || params == root.end() || !params->is_array()) return std::nullopt;
    LineEvent event;
    event.name = name->get<std::string>();
    for (const auto& param : *params) {
        // One malformed pair rejects the whole line, which the report counts as damaged.
        if (!param.is_array() || param.size() != 2 || !param[0].is_string()) return std::nullopt;
        const auto& value = param[1];
        if (!value.is_string() && !value.is_number_integer()) return std::nullopt;
        const auto& key = param[0].get_ref<const std::string&>();
        // A song_name that is an integer is ignored rather than treated as damage, and of repeated
        // keys the last one wins.
        if (key == "song_name" && value.is_string()) event.songName = value.get<std::string>();
        if (key == "level" && value.is_number_integer()) event.level = value.get<int64_t>();
    }
    const auto session = root.find("session");
    if (session != root.end() && session->is_string()) event.session = session->get<std::string>();
    return event;
}

// Names come from the log file; control characters would garble the terminal.
std::string Printable(const std::string& text) {
    std::string out = text;
    // The cast keeps UTF-8 bytes from 0x80 up out of the test; as a signed char they would be
    // negative and turn into '?'.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

}  // namespace

int RunAnalyticsReport(const std::string& dataDir, std::ostream& out) {
    const std::filesystem::path path = std::filesystem::path(dataDir) / FileAnalytics::FileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out << "analytics report: cannot read " << path.string() << ": " << std::strerror(errno) << "\n";
        return 2;
    }

    std::vector<SongRow> rows;  // in order of first appearance
    std::map<std::pair<std::string, int64_t>, size_t> rowOf;
    std::set<std::string> sessions;
    int64_t events = 0, damaged = 0, withoutSong = 0;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines count neither as events nor as damaged; '\r' covers files with Windows line
        // ends.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const auto event = ParseLine(line);
        if (!event) {
            ++damaged;
            continue;
        }
        ++events;
        if (!event->session.empty()) sessions.insert(event->session);
        const auto column = std::find_if(funnelEvents.begin(), funnelEvents.end(),
                                         [&](const char* name) { return event->name == name; });
        if (column == funnelEvents.end()) continue;
        if (!event->songName || !event->level) {
            ++withoutSong;
            continue;
        }
        // The key uses the name as logged, so two names that look alike after Printable still get
        // separate rows.
        const auto key = std::make_pair(*event->songName, *event->level);
        // rows.size() is the index a new row will get. The first song gets 0 and the second 1;
        // when the first returns, its stored 0 is found and the offered number is ignored.
        auto [it, added] = rowOf.try_emplace(key, rows.size());
        if (added) rows.push_back({Printable(key.first), key.second, {}});
        ++rows[it->second].counts[static_cast<size_t>(column - funnelEvents.begin())];
    }
    // getline ends the loop both at the end of the file and on a read error; bad() tells them
    // apart before any partial table is printed.
    if (in.bad()) {
        out << "analytics report: cannot read " << path.string() << ": " << std::strerror(errno) << "\n";
        return 2;
    }

    out << fmt::format("Analytics report for {}\n", path.string());
    out << fmt::format("{} events, {} session(s); {} damaged lines skipped; {} funnel events without a song\n",
                       events, sessions.size(), damaged, withoutSong);
    if (rows.empty()) {
        out << "No song events.\n";
        return 0;
    }
    // Starts at the length of the heading "song".
    size_t nameWidth = 4;
    for (const SongRow& row : rows) nameWidth = std::max(nameWidth, row.name.size());
    out << fmt::format("{:<{}}  {:>5}", "song", nameWidth, "level");
    // Columns are at least 6 wide or as wide as their heading, 13 for "revive offers". The rows
    // below use the same formula to stay aligned.
    for (const char* header : funnelHeaders) out << fmt::format("  {:>{}}", header, std::max<size_t>(6, std::strlen(header)));
    out << "\n";
    for (const SongRow& row : rows) {
        out << fmt::format("{:<{}}  {:>5}", row.name, nameWidth, row.level);
        for (size_t i = 0; i < row.counts.size(); ++i)
            out << fmt::format("  {:>{}}", row.counts[i], std::max<size_t>(6, std::strlen(funnelHeaders[i])));
        out << "\n";
    }
    return 0;
}

}  // namespace platform
