// The game manager: the run's global state, the balances and per-song progress, the fixed
// order in which every part starts and resets, the end of a run, world changes and saving.
#pragma once
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "game/data/Currency.h"
#include "game/core/Link.h"
#include "game/core/RunMenus.h"
#include "game/core/RunMusic.h"
#include "game/core/RunPart.h"
#include "game/core/WinEffects.h"
#include "game/core/Zandor.h"
#include "game/data/Data.h"
#include "platform/Analytics.h"

namespace game {

class Mess : public engine::ComponentT<Mess> {
    BEATROLL_COMPONENT(Mess)

    static inline Mess* instance = nullptr;
    // The world's length unit: track, world, gameplay and camera sizes are multiples of it.
    static constexpr float scale = 7.0f;
    static constexpr int targetFrameRate = 60;
    static constexpr int tutorialGems = 10;

    // How the latest run ended, for the screens (cleared by the next reset).
    enum class RunEnd { None, Won, LostOffer, Lost };

    // Set in the scene.
    std::vector<Data> maps;
    engine::Handle<engine::GameObject> allSceneObjects;  // parent of the whole 3D world
    engine::Handle<engine::GameObject> pathPrefab;       // carries the path creator
    engine::Handle<engine::GameObject> emptyPrefab;
    // The parts a run starts, resets and ends, handed in by the scene (the path creator and
    // road builder are found on the copy of pathPrefab).
    Link<RunPart> vegetation, pathFollow, camera;
    Link<RunTerrain> terrain;  // on this object
    Link<RunPlacement> placing;
    Link<RunBall> ball;
    Link<RunMusic> music;
    Link<WinPop> winPop;
    Link<WinFireworks> fireworks;
    Link<ResettableMenu> options;
    Link<SongMenu> songs;

    // Working state.
    int terrainLayerMask = 0;
    engine::Handle<engine::GameObject> path;  // the copy of pathPrefab
    bool isPlaying = false;
    bool isPaused = false;
    int currMap = 0;
    // The seconds a revive takes: the ball flies back to the road while the music rewinds.
    static constexpr float reviveSeconds = 3.0f;
    float revivingTime = reviveSeconds;
    bool playTutorial = false;
    Zandor::inte highscores;
    Zandor::inte songsPlayed;
    Zandor::inte songsEnded;
    RunEnd runEnd = RunEnd::None;

    // Hooks the screens fill in as they join: the rewarded ad, world ownership, the purchase
    // dialog and its success action for a world, and the savers Save runs after the marks.
    std::function<void(std::function<void()>)> rewardedAd;
    std::function<bool(int)> mapBought;
    std::function<void(int, Currency, std::function<void()>, std::string)> purchaseDialog;
    std::function<void()> mapPurchased;
    std::vector<std::function<void()>> extraSaves;
    // Repaint the road and the obstacles in the colours of the world that becomes current.
    std::vector<std::function<void(const TextureData&)>> worldPainters;

    // The balances (the HUD counters show them), never below 0 nor above maxBalance.
    static constexpr int maxBalance = std::numeric_limits<int>::max();
    int coins = 0;
    int gems = 0;
    // `balance` + `amount`, held to 0 … maxBalance instead of wrapping.
    static int AddToBalance(int balance, int amount);

    int ExecutionOrder() const override { return -100; }  // before the music selection starts
    void Start() override;
    void OnDestroy() override;
    void OnApplicationPause(bool pause) override;
    void OnApplicationQuit() override;
    void Reflect(engine::Reflector& r) override;

    void StartMe();
    void UpdateData();
    void Generate(bool withScreenshot);
    void RequestEmulationScreenshot();
    void ClearForRestart();
    void StartTutorial();
    void TutorialOut();
    void LostGame(float timeForFade, bool showAdScreen);
    void ShowWinningScreen();
    void ChangeWorld(int i);
    void RequestPurchase(int cost, Currency currency, const std::function<void()>& apply);
    void RequestMapPurchase(int i);
    bool SongFirstPlay();
    bool SongEnded(int i);
    int HighscoreOfCurrLevel();
    void SetHighscoreOfCurrLevel(int value);
    // Writes every balance, mark and setting to the store and the store to disk. Runs at once
    // after every payment, reward and unlock, so a crash or kill loses none of them; a save
    // that fails tells the player once why.
    void Save();
    // The player's text for a save that failed with `error` (an errno).
    static std::string SaveProblemText(int error);

    static glm::vec3 RightRight(glm::vec3 forward) { return {forward.z, 0.0f, -forward.x}; }

    // The two song parameters every run event carries: "song_name", "level".
    static std::vector<platform::AnalyticsParam> SongParams();
    // Sends an event with the song parameters followed by `extra`.
    static void SendSongEvent(const std::string& name, std::vector<platform::AnalyticsParam> extra = {});

    // The music shop's current song (0 without a shop).
    static int CurrItem();
};

}  // namespace game
