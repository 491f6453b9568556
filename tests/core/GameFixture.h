// The game scene as it starts, on memory services: the manager, the clocks, the audio and a
// music shop of test songs whose music is silence of a chosen length.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Time.h"
#include "game/audio/AudioHandler.h"
#include "game/core/Mess.h"
#include "game/core/TimeHandler.h"
#include "game/scene/GameScene.h"
#include "game/scene/ServiceSetup.h"
#include "engine/physics/SphereCollider.h"
#include "game/gameplay/Player.h"
#include "game/menus/MusicSelection.h"
#include "game/scene/SongList.h"

namespace gametest {

inline game::Song TestSong(const std::string& name, int bpm, float seconds, int saveID, float beatOffset = 0.0f) {
    constexpr int rate = 1000;  // silence needs no fidelity
    game::Song s;
    s.name = name;
    s.bpm = bpm;
    s.beatOffset = beatOffset;
    s.saveID = saveID;
    s.song = engine::AudioClip::FromSamples(name, rate, 1, std::vector<float>(static_cast<size_t>(seconds * rate), 0.0f));
    return s;
}

class GameTest : public ::testing::Test {
protected:
    static constexpr float dt = 1.0f / 60.0f;

    void SetUp() override {
        engine::FrameLoop::Reset();
        game::ServiceSetup::InstallForTests();
    }
    void TearDown() override {
        engine::FrameLoop::Reset();
        game::ServiceSetup::Shutdown();
    }
    // Builds the scene with these songs (two 180 s songs by default) and runs its first frame.
    void StartScene(std::vector<game::Song> songs = {}) {
        if (songs.empty()) songs = {TestSong("one", 120, 180.0f, 2), TestSong("two", 100, 180.0f, 3)};
        game::GameScene::SetSongs(std::move(songs));
        game::GameScene::BuildObjects();
        Frames(1);
    }
    static void Frames(int n, float seconds = dt) {
        for (int i = 0; i < n; ++i) engine::FrameLoop::Frame(seconds);
    }
    // Clock and audio tests run whole songs: the ball passes through the obstacles.
    static void BallIgnoresObstacles() {
        if (game::Player::instance)
            if (auto* c = game::Player::instance->coll.Get()) c->SetEnabled(false);
    }
    // Starts a run as a tap would, the ball passing through the obstacles.
    static void StartRunIgnoringObstacles() {
        std::string why;
        ASSERT_TRUE(game::GameScene::StartRun(why)) << why;
        BallIgnoresObstacles();
    }
    // Runs frames until the clock has counted at least `seconds` of this loop (or the run ends).
    static void RunClockTo(float seconds) {
        for (int i = 0; i < 100000 && A().currTimeWaiting < seconds && M().isPlaying; ++i) Frames(1);
    }
    static game::Mess& M() { return *game::Mess::instance; }
    static game::AudioHandler& A() { return *game::AudioHandler::instance; }
    static game::TimeHandler& T() { return *game::TimeHandler::instance; }
    // Chooses the current song in whichever music shop the scene holds.
    static void SelectSong(int item) {
        game::MusicShop* shop = game::MusicShop::Current();
        if (auto* list = dynamic_cast<game::SongList*>(shop)) list->currItem = item;
        if (auto* selection = dynamic_cast<game::MusicSelection*>(shop)) selection->currItem = item;
    }
    static platform::KeyValueStore& Store() { return game::Services::Store(); }
    static std::vector<std::string> EventNames() {
        std::vector<std::string> names;
        for (const auto& e : game::Services::Sent().Events()) names.push_back(e["name"].get<std::string>());
        return names;
    }
};

}  // namespace gametest
