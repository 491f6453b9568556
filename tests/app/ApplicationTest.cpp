/*
 * Runs the whole application headless through Application::Main, with a made-up argument list and
 * GameHooks in place of a real game. The first test lets a script drive pausing, resuming and
 * quitting, and a component records what reached it. The second test feeds in the game's own flags
 * and checks the exit code and the variables bound to them. Results land in variables outside the
 * engine, so they can be read once Main has returned.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"

using namespace engine;

namespace {

// Filled by LifeProbe while Main runs; they sit at namespace scope because the test has no pointer
// to the component.
std::vector<std::string> calls;
int updates = 0;

class LifeProbe : public ComponentT<LifeProbe> {
    BEATROLL_COMPONENT(LifeProbe)
public:
    void Update() override { ++updates; }
    void OnApplicationPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { calls.push_back("quit"); }
};

std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace

// One run of the application per process: Main keeps its options for the whole process.
TEST(Application, ScriptedPauseResumeAndQuitReachTheComponentsOnce) {
    auto dir = TempDir("beatroll-app-test");
    auto script = dir / "life.script";
    // The second foreground must not produce another "resume". The 100 frames after quit must not
    // run: with them, updates would pass the limit of 10 checked below.
    std::ofstream(script) << "frames 2\nbackground\nframes 1\nforeground\nforeground\nquit\nframes 100\n";

    Application::GameHooks hooks;
    hooks.beforeStart = [](const AppOptions&) {
        SceneManager::Register("probe", [](SceneBuild& b) {
            b.AddStep(1.0f, [] { GameObject::Create("probe")->AddComponent<LifeProbe>(); });
        });
        return 0;
    };
    hooks.firstScene = "probe";
    std::string scriptArg = script.string(), dataArg = (dir / "data").string();
    std::vector<std::string> args{"beatroll", "--headless", "--script", scriptArg, "--data-dir", dataArg,
                                  "--frames", "50"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not grow or change from here until Main
    // returns.
    for (auto& a : args) argv.push_back(a.data());

    EXPECT_EQ(Application::Main(static_cast<int>(argv.size()), argv.data(), hooks), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "resume", "quit"}));
    EXPECT_LT(updates, 10) << "quit ends the run after its frame";
    std::filesystem::remove_all(dir);
}

// The game's own flags are parsed with the engine's: a refused value ends the run with 2 before
// the game sees it; once parsed, the game reads them and may end the run with its own code.
TEST(Application, GameFlagsAreParsedWithTheEngines) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        bool parsedSeen;
        std::string mode;
        bool on;
    };
    // "z" is not among the choices a and b, so mode keeps its "a" and flagsParsed never runs. The
    // code 7 comes from the hook alone, which sets it apart from the 2 of a refused command line.
    for (const Case& c : {Case{{"--mode", "z"}, 2, false, "a", false},
                          Case{{"--mode", "b", "--on"}, 7, true, "b", true},
                          Case{{"--no-such-flag"}, 2, false, "a", false}}) {
        // Fresh for each case, so a value parsed in one cannot pass for a result of the next.
        std::string mode = "a";
        bool on = false, parsedSeen = false;
        Application::GameHooks hooks;
        hooks.flags = {CommandLineFlag::Value("--mode", "a game's choice", &mode, {"a", "b"}),
                       CommandLineFlag::Switch("--on", "a game's switch", &on)};
        hooks.flagsParsed = [&](AppOptions&) -> std::optional<int> {
            parsedSeen = true;
            return 7;
        };
        std::vector<std::string> args{"beatroll", "--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        EXPECT_EQ(Application::Main(static_cast<int>(argv.size()), argv.data(), hooks), c.exitCode) << c.args[0];
        EXPECT_EQ(parsedSeen, c.parsedSeen) << c.args[0];
        EXPECT_EQ(mode, c.mode) << c.args[0];
        EXPECT_EQ(on, c.on) << c.args[0];
    }
}
