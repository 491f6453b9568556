// The game scene: loads the data it is made of (the soundtrack, rendered behind the loader),
// builds its objects in start-up order, and tells what the screens show.
#pragma once
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/SceneManager.h"
#include "game/audio/Song.h"

namespace game {

class GameScene {
public:
    // Reads and checks the song data and starts rendering the soundtrack; on bad data prints
    // one line and returns 2.
    static int LoadAssets(const engine::AppOptions& options);
    // The rendering's progress (0 … 1), and whether the song list is made, which happens here
    // once the imports are analysed.
    static float SongsProgress();
    // What the song list waits for now ("Preparing your music" while the cached imports are read).
    static std::string SongsStatus();
    static bool SongsReady();
    // Stops the background rendering (quitting): the workers end within a block.
    static void StopSongs();
    // Waits for the imports, lists the songs (those still rendering without their music) and
    // effects and moves the progress keys to the song count. Nothing to do when done already.
    static void FinishSongs();
    // Uses these songs instead of the file (tests).
    static void SetSongs(std::vector<Song> songs);
    // The scene's builder: one step that makes its objects.
    static void Build(engine::SceneBuild& build);
    // Makes the scene's objects in the scene being built.
    static void BuildObjects();

    // What the screens show now: paused, won, lost_offer, lost, running or home.
    static std::string Screen();
    // Starts a run: the run's music and clock, "song_start", the song's played mark; through
    // the run screens' StartGame when they are in the scene. A press starts it this way in a
    // scene without the screens' tap area. False (and why) when no run can start now.
    static bool StartRun(std::string& why);
};

}  // namespace game
