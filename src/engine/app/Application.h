// The application: command line, frame loop (windowed or headless) and automation.
// main() only forwards to Application::Main, after the game registered its scenes.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct AppOptions {
    bool headless = false;
    std::string script;
    std::optional<uint64_t> seed;
    std::string dataDir;
    std::string assetsDir;
    float fps = 60.0f;
    long frames = -1;  // stop after this many frames (-1: run until quit)
    int width = 540, height = 1170;
    std::string deviceModel = "Desktop";
    std::string screenshot;
    std::string scene;
    std::string perf;  // write frame timings, marks and memory as JSON here at exit
    std::string quality = "";  // --quality: low, medium, high or auto; empty: the saved choice
};

// A flag of the game's own, parsed with the engine's: a switch when `flag` is set, else an
// option whose text goes to `value` (one of `allowed` when that is not empty).
struct CommandLineFlag {
    std::string name;  // "--demo"
    std::string help;
    bool* flag = nullptr;
    std::string* value = nullptr;
    std::vector<std::string> allowed;

    static CommandLineFlag Switch(std::string name, std::string help, bool* flag) {
        return {std::move(name), std::move(help), flag, nullptr, {}};
    }
    static CommandLineFlag Value(std::string name, std::string help, std::string* value,
                                 std::vector<std::string> allowed = {}) {
        return {std::move(name), std::move(help), nullptr, value, std::move(allowed)};
    }
};

class Application {
public:
    // Hooks the game fills in before Main: what to do once the engine is up, and the
    // scene to start in when --scene is not given.
    struct GameHooks {
        std::function<int(const AppOptions&)> beforeStart;  // non-zero: exit with it (e.g. bad assets)
        std::function<void(const AppOptions&)> afterStart;
        std::function<void()> beforeQuit;
        // Engine modules that sit above the application (the UI toolkit), started once the
        // host is up; the binary that links them fills this in.
        std::function<void()> installModules;
        // The game's own flags. Once all are parsed, `flagsParsed` checks them and may change
        // the engine's options (e.g. go headless); an exit code ends the run there (a refused
        // value, or an entry point that prints and exits instead of playing).
        std::vector<CommandLineFlag> flags;
        std::function<std::optional<int>(AppOptions&)> flagsParsed;
        // A line printed once a second of frames (empty: nothing), and whether the run is over.
        std::function<std::string()> progressLine;
        std::function<bool()> runFinished;
        std::string firstScene = "game";
        bool startsScript = false;  // the game calls Automation::Begin itself (after its loader)
    };
    static int Main(int argc, char** argv, const GameHooks& hooks);
    static const AppOptions& Options();
    // Asks the loop to end after the current frame with this exit code.
    static void Quit(int code = 0);
    // A window paces its frames to at most this rate (0: the display's); headless runs keep
    // their fixed frame time. A menu with little moving asks for less.
    static void SetFrameRateCap(float fps);
    static float FrameRateCap();
};

}  // namespace engine
