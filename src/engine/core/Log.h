// The engine's debug log: one line per message, to stderr while playing.
// Tests capture the lines instead to check what the game said.
#pragma once
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
public:
    static void Line(std::string_view text);
    template <class... Args>
    static void Info(fmt::format_string<Args...> f, Args&&... args) {
        Line(fmt::format(f, std::forward<Args>(args)...));
    }
    // While capturing, lines are kept in memory instead of going to stderr.
    static void BeginCapture();
    static std::vector<std::string> EndCapture();
    static const std::vector<std::string>& Captured();
    static bool Contains(std::string_view needle);
    static void SetQuiet(bool quiet);
};

}  // namespace engine
