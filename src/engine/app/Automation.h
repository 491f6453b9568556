// The automation driver: runs a script of commands over frames and answers state queries
// (`expect`, `until`, `always`, `dump`). Engine modules and the game register commands and state roots.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct CommandContext {
    int frame = 0;          // frames since the command began (0 on its first call)
    float elapsed = 0.0f;   // unscaled seconds since the command began
    int line = 0;
};

struct CommandResult {
    enum class Kind { Running, Done, Failed } kind = Kind::Done;
    std::string message;
    static CommandResult Running() { return {Kind::Running, {}}; }
    static CommandResult Done() { return {Kind::Done, {}}; }
    static CommandResult Fail(std::string m) { return {Kind::Failed, std::move(m)}; }
};

class Automation {
public:
    using Args = std::vector<std::string>;
    // Called at the start of every frame while the command runs, until it is Done or Failed.
    using Handler = std::function<CommandResult(const Args& args, const CommandContext& ctx)>;
    // `minArgs`/`maxArgs` are checked when the script is parsed.
    static void RegisterCommand(const std::string& verb, int minArgs, int maxArgs, Handler handler);
    // A root of the state tree (`frame`, `screen`, `store`, `objects` …), built on demand.
    static void RegisterRoot(const std::string& name, std::function<nlohmann::json()> build);

    // Reads a dotted path (`Mess.isPlaying`, `objects.chunks`, `analytics.length`).
    static std::optional<nlohmann::json> Read(const std::string& path);
    // The whole tree: every root and every single component with its fields.
    static nlohmann::json Dump();

    // Loads a script; on a syntax error returns false with "FILE:LINE: message".
    static bool Load(const std::string& file, std::string& error);
    static bool LoadText(const std::string& text, const std::string& name, std::string& error);
    static bool Active();
    // Starts the script and the `frame` count: at the first frame of the game scene.
    static void Begin();
    static int FramesSinceStart();
    // Frame loop hooks. BeginFrame runs commands; EndFrame checks the `always` rules and `until`.
    static void BeginFrame();
    static void EndFrame();
    // Set once the script ended: 0 passed, 1 failed.
    static std::optional<int> ExitCode();
    static const std::string& Failure();
    static void Reset();
};

}  // namespace engine
