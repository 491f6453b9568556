// The command-line analytics report: reads <dataDir>/analytics.jsonl and prints, per song,
// how many players clicked, started, ended, failed, were offered a revive and took it.
#pragma once
#include <ostream>
#include <string>

namespace platform {

// 0 on success; 2 with a message on out when the log cannot be read.
int RunAnalyticsReport(const std::string& dataDir, std::ostream& out);

}  // namespace platform
