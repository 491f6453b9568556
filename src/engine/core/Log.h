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
    // info: progress; warning: refused or clamped data (name the file, record and field);
    // error: what stops a feature. Warnings and errors carry their level at the line's start.
    enum class Level { info, warning, error };
    static void Line(std::string_view text) { Write(Level::info, text); }
    static void Write(Level level, std::string_view text);
    template <class... Args>
    static void Info(fmt::format_string<Args...> f, Args&&... args) {
        Write(Level::info, fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Warning(fmt::format_string<Args...> f, Args&&... args) {
        Write(Level::warning, fmt::format(f, std::forward<Args>(args)...));
    }
    template <class... Args>
    static void Error(fmt::format_string<Args...> f, Args&&... args) {
        Write(Level::error, fmt::format(f, std::forward<Args>(args)...));
    }
    // While capturing, lines are kept in memory instead of going to stderr.
    static void BeginCapture();
    static std::vector<std::string> EndCapture();
    static const std::vector<std::string>& Captured();
    static bool Contains(std::string_view needle);
    static void SetQuiet(bool quiet);
};

}  // namespace engine
