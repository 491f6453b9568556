#include "game/scene/GameSetup.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <vector>

#include "engine/app/Automation.h"
#include "engine/core/Screen.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include <fmt/format.h>
#include "game/audio/AudioHandler.h"
#include "game/audio/MusicAnalyzer.h"
#include "game/core/GameFlags.h"
#include "game/core/Load.h"
#include "game/menus/QualityOptions.h"
#include "game/scene/GameScene.h"
#include "game/scene/ServiceSetup.h"
#include "game/world/EndlessTerrain.h"
#include "platform/AnalyticsReport.h"

namespace game {
namespace {
// The demo's clock: seconds of game frames since the game scene began (the loader's excluded).
double RunSeconds() { return engine::Automation::FramesSinceStart() * static_cast<double>(engine::Time::unscaledDeltaTime); }

// The longest demo, counted from the game's first frame so that a first launch's soundtrack
// rendering is not cut.
constexpr float demoSeconds = 300.0f;

std::vector<engine::CommandLineFlag> Flags() {
    GameFlags& flags = GameFlags::Current();
    return {
        engine::CommandLineFlag::Value("--ads", "simulated ad fill", &flags.ads, {"fill", "nofill", "error"}),
        engine::CommandLineFlag::Switch("--analytics-report", "print the analytics funnel per song and exit",
                                        &flags.analyticsReport),
        engine::CommandLineFlag::Value("--audio-offset", "audio offset in milliseconds (-300 … 300)", &flags.audioOffsetText),
        engine::CommandLineFlag::Switch("--demo", "play one song with the autoplay bot, printing progress", &flags.demo),
        engine::CommandLineFlag::Value("--analyze-music", "print tempo and beat offset of a music file and exit",
                                       &flags.analyzeMusic),
        engine::CommandLineFlag::Value("--beats", "with --analyze-music: write the beat times (seconds) to FILE",
                                       &flags.beatsOut),
    };
}

// Checks the game's flags once parsed; an exit code when the run ends here.
std::optional<int> FlagsParsed(engine::AppOptions& options) {
    GameFlags& flags = GameFlags::Current();
    if (const std::string& text = flags.audioOffsetText; !text.empty()) {
        char* end = nullptr;
        float ms = std::strtof(text.c_str(), &end);
        if (end != text.c_str() + text.size() || !(ms >= -AudioHandler::maxAudioOffsetMs && ms <= AudioHandler::maxAudioOffsetMs)) {
            std::fprintf(stderr, "--audio-offset: expected milliseconds in -300 … 300, got \"%s\"\n", text.c_str());
            return 2;
        }
        flags.audioOffsetMs = ms;
    }
    if (flags.demo) options.headless = true;
    if (flags.analyticsReport) return platform::RunAnalyticsReport(options.dataDir, std::cout);
    if (!flags.analyzeMusic.empty()) return MusicAnalyzer::Run(flags.analyzeMusic, std::cout, flags.beatsOut);
    return std::nullopt;
}
}  // namespace

engine::Application::GameHooks GameSetup::Hooks() {
    engine::Application::GameHooks hooks;
    hooks.flags = Flags();
    hooks.flagsParsed = FlagsParsed;
    hooks.beforeStart = [](const engine::AppOptions& options) {
        engine::Screen::SetAspectLimits(tallestAspect, widestAspect);
        // Headless runs put background chunks in place on fixed frames; a window never waits.
        EndlessTerrain::waitForWorkers = options.headless;
        if (int code = ServiceSetup::Install(options); code != 0) return code;
        if (int code = GameScene::LoadAssets(options); code != 0) return code;
        engine::SceneManager::Register("game", GameScene::Build);
        // The loader shows the soundtrack's rendering, then loads the game scene; scripts
        // start once it is active.
        Load::Register(
            [](float& progress, std::string& status) {
                progress = GameScene::SongsProgress();
                status = GameScene::SongsStatus();
                return GameScene::SongsReady();
            },
            [] { engine::Automation::Begin(); });
        return 0;
    };
    hooks.progressLine = [] {
        if (!GameFlags::Current().demo) return std::string();
        // Once a second: the song's clock, the score and the balances, then every event sent.
        static size_t eventsShown = 0;
        // While the loader renders the soundtrack, only each further tenth of it is shown.
        if (engine::Automation::FramesSinceStart() == 0) {
            static int tenthShown = -1;
            const int tenth = static_cast<int>(GameScene::SongsProgress() * 10.0f);
            if (tenth == tenthShown) return std::string();
            tenthShown = tenth;
            return fmt::format("demo: loading the soundtrack {:>3d} %", tenth * 10);
        }
        auto read = [](const char* path) {
            auto v = engine::Automation::Read(path);
            if (!v) return std::string("-");
            if (v->is_number_float()) return fmt::format("{:.0f}", v->get<double>());
            return v->is_string() ? v->get<std::string>() : v->dump();
        };
        std::string line = fmt::format("demo: {:>5.1f} s  screen {}  score {}  coins {}  gems {}", RunSeconds(),
                                       read("screen"), read("Player.score"), read("Mess.coins"), read("Mess.gems"));
        const auto& events = Services::Sent().All();
        for (; eventsShown < events.size(); ++eventsShown)
            line += fmt::format("\n  event {}", events[eventsShown].name);
        return line;
    };
    hooks.runFinished = [] {
        if (!GameFlags::Current().demo) return false;
        // A song won before plays on in endless mode: its first speed-up shows it and ends the demo.
        if (const AudioHandler* audio = AudioHandler::instance; audio && audio->difficultyStep >= 1) {
            std::printf("demo: the song was won before and plays on faster in endless mode after %.1f s\n", RunSeconds());
            return true;
        }
        auto screen = engine::Automation::Read("screen");
        const bool over = screen && screen->is_string() && (*screen == "won" || *screen == "lost" || *screen == "lost_offer");
        if (over) {
            auto score = engine::Automation::Read("Player.score");
            std::printf("demo: %s after %.1f s with a score of %.0f\n", *screen == "won" ? "won" : "lost",
                        RunSeconds(), score && score->is_number() ? score->get<double>() : 0.0);
        }
        // The game ends the demo when its song is over; this bounds it in any case.
        const engine::AppOptions& options = engine::Application::Options();
        return over || (options.frames < 0 && engine::Automation::FramesSinceStart() >= options.fps * demoSeconds);
    };
    hooks.beforeQuit = [] {
        GameScene::StopSongs();
        ServiceSetup::Shutdown();
    };
    hooks.firstScene = Load::loaderSceneName;
    hooks.startsScript = true;
    // A scene chosen on the command line starts at once, and so does its script.
    hooks.afterStart = [](const engine::AppOptions& options) {
        QualityOptions::ApplyAtStart(Services::Store(), options.quality);
        // The demo plays the current song with the bot, started as a player does once the
        // loader is done: a first launch holds a finger down in the tutorial, a later one picks
        // the song on the song screen and taps the world screen.
        if (GameFlags::Current().demo && options.script.empty()) {
            const char* tutorial = "frames 2\nautoplay on\ndown 0.5 0.55\n";
            const char* songScreen =
                "frames 2\nclick MusicSelection.bfsForStartingGame.0\nuntil screen == world timeout 10\n"
                "frames 120\nautoplay on\ntap 0.5 0.5\n";
            const bool firstLaunch = !Services::Store().HasKey("tutorialPlayed");
            // A first launch renders the song while the demo waits for it.
            const std::string ready = "until SongPreparation.currentReady == true timeout 300\n";
            std::string error;
            engine::Automation::LoadText(ready + (firstLaunch ? tutorial : songScreen) + "until screen == won timeout 280\n",
                                         "demo", error);
        }
        if (!options.scene.empty()) engine::Automation::Begin();
    };
    return hooks;
}

}  // namespace game
