#include "engine/app/Application.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/app/AppFocus.h"
#include "engine/app/Automation.h"
#include "engine/app/AutomationInput.h"
#include "engine/app/HeadlessHost.h"
#include "engine/app/SdlHost.h"
#include "engine/audio/Audio.h"
#include "engine/physics/Physics.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Perf.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine {
namespace {
AppOptions options;
bool quitRequested = false;
float frameRateCap = 0.0f;
int quitCode = 0;
// The signal that asked the game to end (SIGTERM, SIGHUP), 0 for none. Only the handler writes it.
volatile std::sig_atomic_t quitSignal = 0;

void OnQuitSignal(int number) { quitSignal = number; }

// SIGTERM (a shutdown, kill) and SIGHUP (the terminal closed) end the game as a quit does: the
// handler only notes the signal, the frame loop ends and the quit's saves run.
void CatchQuitSignals() {
    struct sigaction action{};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // no call of the game's threads fails with EINTR for it
    for (int number : {SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
}

std::string DefaultDataDir() {
    namespace fs = std::filesystem;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "beatroll").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "beatroll").string();
    return "beatroll-data";
}

std::string DefaultAssetsDir(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path beside = fs::path(argv0).parent_path() / "assets";
    if (fs::is_directory(beside, ec)) return beside.string();
#ifdef BEATROLL_SOURCE_ASSETS
    if (fs::is_directory(BEATROLL_SOURCE_ASSETS, ec)) return BEATROLL_SOURCE_ASSETS;
#endif
    return "assets";
}

bool ParseWindow(const std::string& text, int& w, int& h) {
    int a = 0, b = 0;
    char x = 0, rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &rest) != 3 || (x != 'x' && x != 'X')) return false;
    if (a < 64 || b < 64 || a > 16384 || b > 16384) return false;
    w = a;
    h = b;
    return true;
}

void RegisterAppCommands() {
    Automation::RegisterRoot("frame", [] { return nlohmann::json(Automation::FramesSinceStart()); });
    Automation::RegisterRoot("time", [] { return nlohmann::json(Time::time); });
    // `perf section LABEL [PATH]`: the frames from here on count under LABEL in the --perf
    // report; the section's start sample carries the state at PATH (e.g. live objects by kind).
    Automation::RegisterCommand("perf", 2, 3, [](const Automation::Args& args, const CommandContext&) {
        if (args[0] != "section")
            return CommandResult::Fail("perf: expected \"section LABEL [PATH]\", got \"" + args[0] + "\"");
        std::optional<nlohmann::json> state;
        if (args.size() > 2) {
            state = Automation::Read(args[2]);
            if (!state) return CommandResult::Fail("perf: no state at " + args[2]);
        }
        Perf::Section(args[1], state ? std::move(*state) : nlohmann::json());
        return CommandResult::Done();
    });
}
// Reads the command line, the game's flags with the engine's, into `options`; an exit code
// when the run ends here (help, a refused flag, or an entry point of the game's).
std::optional<int> ParseCommandLine(int argc, char** argv, const Application::GameHooks& hooks) {
    CLI::App cli{"Beatroll: a rhythm runner. Steer the ball along the beat."};
    std::string window, seedText;
    cli.add_flag("--headless", options.headless, "no window and no audio device; fixed frame time");
    cli.add_option("--script", options.script, "run an automation script");
    cli.add_option("--seed", seedText, "seed of the random generator (repeats a run)");
    CLI::Option* dataDirOption = cli.add_option("--data-dir", options.dataDir, "where saves, analytics and caches live");
    cli.add_option("--assets", options.assetsDir, "folder of the game's data files");
    cli.add_option("--fps", options.fps, "headless frame rate")->check(CLI::Range(1.0f, 1000.0f));
    cli.add_option("--frames", options.frames, "stop after N frames")->check(CLI::NonNegativeNumber);
    cli.add_option("--window", window, "window size WxH (default 540x1170)");
    cli.add_option("--device-model", options.deviceModel, "device model string");
    cli.add_option("--screenshot", options.screenshot, "write a PNG of the last frame (windowed runs)");
    cli.add_option("--scene", options.scene, "start in this scene (e.g. ui-gallery)");
    cli.add_option("--perf", options.perf, "write frame timings, marks and memory as JSON to FILE at exit");
    cli.add_option("--quality", options.quality, "drawing quality: low, medium, high or auto (for this launch)")
        ->check(CLI::IsMember({"low", "medium", "high", "auto"}));
    for (const CommandLineFlag& flag : hooks.flags) {
        if (flag.flag) {
            cli.add_flag(flag.name, *flag.flag, flag.help);
        } else if (flag.value) {
            CLI::Option* option = cli.add_option(flag.name, *flag.value, flag.help);
            if (!flag.allowed.empty()) option->check(CLI::IsMember(flag.allowed));
        }
    }
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "%s\n\n%s", e.what(), cli.help().c_str());
        return 2;
    }
    if (!window.empty() && !ParseWindow(window, options.width, options.height)) {
        std::fprintf(stderr, "--window: expected WxH such as 540x1170, got \"%s\"\n", window.c_str());
        return 2;
    }
    if (!seedText.empty()) {
        char* end = nullptr;
        unsigned long long s = std::strtoull(seedText.c_str(), &end, 10);
        if (end != seedText.c_str() + seedText.size() || seedText[0] == '-') {
            std::fprintf(stderr, "--seed: expected a whole number, got \"%s\"\n", seedText.c_str());
            return 2;
        }
        options.seed = s;
    }
    if (dataDirOption->count() > 0 && options.dataDir.empty()) {
        std::fprintf(stderr, "--data-dir: expected a folder, got \"\"\n\n%s", cli.help().c_str());
        return 2;
    }
    if (options.dataDir.empty()) options.dataDir = DefaultDataDir();
    if (options.assetsDir.empty()) options.assetsDir = DefaultAssetsDir(argv[0]);
    if (hooks.flagsParsed) return hooks.flagsParsed(options);
    return std::nullopt;
}

// The host, the engine's modules and the first scene; an exit code when they do not start.
std::optional<int> StartModules(Host& host, const Application::GameHooks& hooks) {
    HostOptions hostOptions{.width = options.width, .height = options.height, .fps = options.fps,
                            .headless = options.headless};
    if (!host.Init(hostOptions)) {
        std::fprintf(stderr, "could not open the window\n");
        return 1;
    }
    Audio::Init({.headless = options.headless});
    // Headless runs keep the --window size; a window reports its drawable size.
    Screen::Set(host.Width(), host.Height());
    RegisterAppCommands();
    Input::Install();
    Physics::Install();
    if (hooks.installModules) hooks.installModules();
    AutomationInput::Register(&host, [] { Application::Quit(0); });

    std::string first = options.scene.empty() ? hooks.firstScene : options.scene;
    if (!SceneManager::Has(first)) {
        std::fprintf(stderr, "unknown scene \"%s\"\n", first.c_str());
        return 2;
    }
    SceneManager::LoadScene(first);
    SceneManager::EndOfFrame();
    if (hooks.afterStart) hooks.afterStart(options);
    if (!hooks.startsScript) Automation::Begin();
    return std::nullopt;
}

// The frames, until a quit, a closed window, the script's end, the frame limit or the game's
// end of the run; the exit code.
int RunFrames(Host& host, const Application::GameHooks& hooks) {
    long frame = 0;
    while (!quitRequested) {
        if (quitSignal != 0) {
            Log::Info("quitting on signal {}", static_cast<int>(quitSignal));
            break;
        }
        Perf::BeginFrame();
        Perf::Begin(Perf::Phase::Input);
        const bool open = host.PumpEvents();
        Perf::End(Perf::Phase::Input);
        if (!open) break;
        Automation::BeginFrame();
        if (auto code = Automation::ExitCode(); code && !Automation::Active()) return *code;
        // On a sound device, game time follows the heard music (the frame time is steered); in
        // the background no game time passes (the host's clock still ticks for scripts).
        FrameLoop::Frame(Audio::SteerFrameSeconds(host.FrameSeconds()), AppFocus::paused());
        Perf::Begin(Perf::Phase::Present);
        host.Present();
        Perf::End(Perf::Phase::Present);
        Automation::EndFrame();
        // The first completed frame of the game scene, the first that takes input.
        if (Automation::FramesSinceStart() >= 1) Perf::MarkInteractive();
        Perf::EndFrame();
        ++frame;
        if (hooks.progressLine && frame % static_cast<long>(options.fps) == 0)
            if (std::string line = hooks.progressLine(); !line.empty()) std::printf("%s\n", line.c_str());
        if (hooks.runFinished && hooks.runFinished()) break;
        if (auto code = Automation::ExitCode(); code && *code != 0) return *code;
        if (options.frames >= 0 && frame >= options.frames) break;
    }
    return 0;
}

// What a run leaves behind: the last frame's picture and the perf report; the exit code.
int WriteRunOutputs(Host& host, int exitCode) {
    if (!options.screenshot.empty() && !host.SaveScreenshot(options.screenshot))
        Log::Line("--screenshot needs a window: nothing written");
    if (!options.perf.empty()) {
        std::string error;
        if (!Perf::Write(options.perf, error)) {
            std::fprintf(stderr, "--perf: %s\n", error.c_str());
            if (exitCode == 0) exitCode = 1;
        }
    }
    return exitCode;
}
}  // namespace

const AppOptions& Application::Options() { return options; }

void Application::SetFrameRateCap(float fps) { frameRateCap = fps > 0.0f ? fps : 0.0f; }
float Application::FrameRateCap() { return frameRateCap; }

void Application::Quit(int code) {
    quitRequested = true;
    quitCode = code;
}

int Application::Main(int argc, char** argv, const GameHooks& hooks) {
    if (std::optional<int> code = ParseCommandLine(argc, argv, hooks)) return *code;
    if (!options.perf.empty()) {
        Perf::Enable();
        Perf::SetObjectCount(&Object::LiveCount);
    }
    if (options.seed) Random::Seed(*options.seed);
    else Random::SeedFromClock();

    CatchQuitSignals();
    if (hooks.beforeStart)
        if (int code = hooks.beforeStart(options); code != 0) return code;

    std::unique_ptr<Host> host;
    if (options.headless) host = std::make_unique<HeadlessHost>();
    else host = std::make_unique<SdlHost>();
    if (std::optional<int> code = StartModules(*host, hooks)) return *code;

    int exitCode = 0;
    // A script that does not load ends the run before its first frame, through the same
    // shutdown as any other end: the scene and the modules go down in order.
    bool run = true;
    if (!options.script.empty()) {
        std::string error;
        if (!Automation::Load(options.script, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            exitCode = 1;
            run = false;
        }
    }
    if (run) exitCode = RunFrames(*host, hooks);
    if (quitRequested) exitCode = quitCode;
    if (!Automation::Failure().empty()) std::fprintf(stderr, "%s\n", Automation::Failure().c_str());
    if (run) exitCode = WriteRunOutputs(*host, exitCode);
    Lifecycle::ApplicationQuit();
    if (hooks.beforeQuit) hooks.beforeQuit();
    FrameLoop::Reset();
    Audio::Shutdown();
    return exitCode;
}

}  // namespace engine
