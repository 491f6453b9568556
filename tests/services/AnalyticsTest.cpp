/*
 * Tests what the analytics classes keep in memory and what FileAnalytics appends to its log, one
 * JSON object per line. Events go in through LogEvent and are compared with Events() or with the
 * file read back by ReadLines. The file is read only after Flush or after the logger is destroyed,
 * since these are the two points at which logged events must be on disk.
 */
#include "ServicesTestDir.h"
#include "platform/FileAnalytics.h"

#include <sstream>

using platform::FileAnalytics;
using platform::MemoryAnalytics;
using services_test::FreshTestDir;
using services_test::ReadFile;
using services_test::WriteFile;

namespace {

// Parses without exceptions: a broken line becomes a discarded value at its own position, so tests
// can count it and still check the lines around it.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& path) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines;
}

// The same i gives the same parameters, so a test can rebuild what it logged instead of storing
// it. For i = 3 that is "Song 3", level 3, is_endless 1.
std::vector<platform::AnalyticsParam> SongParams(int i) {
    return {{"song_name", "Song " + std::to_string(i)}, {"level", int64_t{i}}, {"is_endless", int64_t{i % 2}}};
}

}  // namespace

TEST(Analytics, MemoryKeepsEventsAndParameterOrder) {
    MemoryAnalytics analytics;
    analytics.LogEvent("song_click", {{"song_name", "Neon"}, {"level", int64_t{3}}});
    analytics.LogEvent("song_revive", {{"song_name", "Neon"}, {"level", int64_t{3}}, {"is_endless", int64_t{1}}});
    analytics.LogEvent("plain", {});
    // Keys out of alphabetical order must stay as given.
    analytics.LogEvent("order", {{"z", "last-first"}, {"a", int64_t{-9000000000}}});
    // Parameters are arrays of pairs because a JSON object of this library sorts its keys, which
    // would hide a change of order. The value -9000000000 does not fit in 32 bits, so it also
    // shows that integers keep their full width.
    const nlohmann::json expected = nlohmann::json::parse(R"([
        {"name": "song_click", "params": [["song_name", "Neon"], ["level", 3]]},
        {"name": "song_revive", "params": [["song_name", "Neon"], ["level", 3], ["is_endless", 1]]},
        {"name": "plain", "params": []},
        {"name": "order", "params": [["z", "last-first"], ["a", -9000000000]]}
    ])");
    EXPECT_EQ(analytics.Events(), expected);
}

TEST(Analytics, FileLosesNothingWhenDestroyedRightAfterLogging) {
    static constexpr int count = 5000;
    const auto dir = FreshTestDir();
    std::string session;
    nlohmann::json memoryCopy;
    {
        FileAnalytics analytics(dir);
        session = analytics.SessionId();
        for (int i = 0; i < count; ++i) analytics.LogEvent(i % 2 ? "song_start" : "song_click", SongParams(i));
        // Copied while the logger still lives. There is no Flush before the block ends, so the
        // file depends on the destructor alone to write what is still waiting.
        memoryCopy = analytics.Events();
    }
    const auto lines = ReadLines(dir / FileAnalytics::FileName);
    // Sizes are asserted, not just expected, because the loop below indexes both lists up to
    // count.
    ASSERT_EQ(lines.size(), static_cast<size_t>(count));
    ASSERT_EQ(memoryCopy.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto& line = lines[static_cast<size_t>(i)];
        ASSERT_TRUE(line.is_object()) << "line " << i;
        EXPECT_EQ(line["name"], i % 2 ? "song_start" : "song_click");
        const nlohmann::json params = platform::Analytics::ParamsToJson(SongParams(i));
        EXPECT_EQ(line["params"], params) << "line " << i;
        EXPECT_EQ(line["session"], session);
        EXPECT_TRUE(line["time"].is_number_integer());
        EXPECT_EQ(memoryCopy[static_cast<size_t>(i)]["params"], params);
    }
}

TEST(Analytics, FlushPutsEverythingLoggedSoFarOnDisk) {
    const auto dir = FreshTestDir();
    FileAnalytics analytics(dir);
    for (int i = 0; i < 10; ++i) analytics.LogEvent("song_fail", SongParams(i));
    analytics.Flush();
    EXPECT_EQ(ReadLines(dir / FileAnalytics::FileName).size(), 10u);
    analytics.LogEvent("song_end", SongParams(10));
    analytics.Flush();
    const auto lines = ReadLines(dir / FileAnalytics::FileName);
    // Ten lines from the first flush and one from the second: a flush adds only what is new and
    // does not write earlier events again.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines.back()["name"], "song_end");
}

TEST(Analytics, LaterLaunchesAppendUnderTheirOwnSession) {
    const auto dir = FreshTestDir();
    std::string first, second;
    {
        FileAnalytics analytics(dir);
        first = analytics.SessionId();
        analytics.LogEvent("song_click", SongParams(1));
    }
    // A crash left half a line at the end; the next launch's lines must stay whole.
    std::ofstream(dir / FileAnalytics::FileName, std::ios::app) << R"({"name":"song_st)";
    {
        FileAnalytics analytics(dir);
        second = analytics.SessionId();
        analytics.LogEvent("song_start", SongParams(2));
    }
    EXPECT_NE(first, second);
    const auto lines = ReadLines(dir / FileAnalytics::FileName);
    // The half line has no newline of its own, so the second launch must end it before writing.
    // Otherwise its first event would be glued to the fragment, leaving two lines with the second
    // unreadable.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["session"], first);
    EXPECT_TRUE(lines[1].is_discarded());
    EXPECT_EQ(lines[2]["session"], second);
    EXPECT_EQ(lines[2]["name"], "song_start");
}

// A song named after a file with a bad byte in its name must not throw out of LogEvent.
TEST(Analytics, InvalidUtf8IsWrittenAsValidJson) {
    const auto dir = FreshTestDir();
    {
        FileAnalytics analytics(dir);
        // Neither byte is valid UTF-8 here: \xe9 opens a three-byte sequence but a space follows,
        // and \xff never occurs in UTF-8.
        analytics.LogEvent("song_click", {{"song_name", "Caf\xe9 \xff"}, {"level", int64_t{0}}});
    }
    const auto lines = ReadLines(dir / FileAnalytics::FileName);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(lines[0].is_object());
    // Only the level is compared; how the bad bytes in the name are replaced is left open.
    EXPECT_EQ(lines[0]["params"][1], nlohmann::json::parse(R"(["level", 0])"));
}
