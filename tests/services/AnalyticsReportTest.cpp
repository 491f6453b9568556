/*
 * Checks the text that RunAnalyticsReport writes for an analytics log on disk. Where a test needs
 * events, a FileAnalytics logs them inside a block of its own, so that its destructor has finished
 * the file before the report reads it. The report goes to a string stream, and the tests look up
 * rows and messages in that text together with the return code.
 */
#include "ServicesTestDir.h"
#include "platform/AnalyticsReport.h"
#include "platform/FileAnalytics.h"

#include <sstream>

using platform::FileAnalytics;
using services_test::FreshTestDir;

namespace {

void Send(FileAnalytics& analytics, const char* event, const std::string& song, int64_t level, int times) {
    for (int i = 0; i < times; ++i) {
        std::vector<platform::AnalyticsParam> params = {{"song_name", song}, {"level", level}};
        if (std::string(event) == "song_revive") params.push_back({"is_endless", int64_t{0}});
        analytics.LogEvent(event, params);
    }
}

// The numbers after the song name and level on the row of the given song.
std::vector<int64_t> RowOf(const std::string& report, const std::string& song) {
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        // rfind from position 0 matches at the line's start only, and the added space keeps "Neon"
        // from matching a row for "Neonlight".
        if (line.rfind(song + " ", 0) != 0) continue;
        std::istringstream fields(line.substr(song.size()));
        std::vector<int64_t> numbers;
        // Reading stops at the first field that is not a whole number, or at the end of the line.
        int64_t n = 0;
        while (fields >> n) numbers.push_back(n);
        return numbers;
    }
    // A song without a row gives an empty list, which fails the comparison and prints the report.
    return {};
}

}  // namespace

TEST(AnalyticsReport, PrintsTheFunnelOfEverySong) {
    const auto dir = FreshTestDir();
    {
        FileAnalytics analytics(dir);
        Send(analytics, "song_click", "Neon Skies", 0, 4);
        Send(analytics, "song_start", "Neon Skies", 0, 3);
        Send(analytics, "continue_impression", "Neon Skies", 0, 2);
        Send(analytics, "song_fail", "Neon Skies", 0, 2);
        Send(analytics, "song_revive", "Neon Skies", 0, 1);
        Send(analytics, "song_end", "Neon Skies", 0, 1);
        Send(analytics, "song_click", "Deep Drop", 5, 1);
        Send(analytics, "song_start", "Deep Drop", 5, 1);
        Send(analytics, "song_fail", "Deep Drop", 5, 1);
        analytics.LogEvent("song_click", {});  // no song: not in any row
        // Carries a song but is no funnel step, so the row of Neon Skies must not change.
        analytics.LogEvent("shop_open", {{"song_name", "Neon Skies"}, {"level", int64_t{0}}});
    }
    // The object cut inside a string and the array are the two damaged lines; the blank line is
    // not counted. The temporary stream closes at the end of the statement, before the report
    // runs.
    std::ofstream(dir / FileAnalytics::FileName, std::ios::app) << "{\"name\": \"song_cl\n[1,2]\n\n";

    std::ostringstream out;
    ASSERT_EQ(platform::RunAnalyticsReport(dir.string(), out), 0);
    const std::string report = out.str();
    //                                   level clicks starts ends fails offers taps
    EXPECT_EQ(RowOf(report, "Neon Skies"), (std::vector<int64_t>{0, 4, 3, 1, 2, 2, 1})) << report;
    EXPECT_EQ(RowOf(report, "Deep Drop"), (std::vector<int64_t>{5, 1, 1, 0, 1, 0, 0})) << report;
    EXPECT_NE(report.find("2 damaged lines skipped"), std::string::npos) << report;
    // 13 events of Neon Skies, 3 of Deep Drop and the 2 logged directly make 18, so events that
    // reach no row still count here.
    EXPECT_NE(report.find("18 events, 1 session(s)"), std::string::npos) << report;
    EXPECT_LT(report.find("Neon Skies"), report.find("Deep Drop"));
}

TEST(AnalyticsReport, SameNameAtAnotherLevelIsAnotherSong) {
    const auto dir = FreshTestDir();
    {
        FileAnalytics analytics(dir);
        Send(analytics, "song_click", "Intro", 1, 2);
        Send(analytics, "song_click", "Intro", 2, 3);
    }
    std::ostringstream out;
    ASSERT_EQ(platform::RunAnalyticsReport(dir.string(), out), 0);
    const std::string report = out.str();
    const auto first = report.find("Intro");
    ASSERT_NE(first, std::string::npos);
    // A second hit past the first means two rows; merged levels would print the name once.
    EXPECT_NE(report.find("Intro", first + 1), std::string::npos) << report;
}

TEST(AnalyticsReport, UnreadableLogExitsWithTwo) {
    const auto dir = FreshTestDir();
    std::ostringstream out;
    EXPECT_EQ(platform::RunAnalyticsReport((dir / "missing").string(), out), 2);
    EXPECT_NE(out.str().find("cannot read"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(FileAnalytics::FileName), std::string::npos) << out.str();
}
