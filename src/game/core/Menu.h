// The run's screen flow: binds the screens' buttons, starts a run from the world screen's tap,
// pauses, shows the end, revive and winning panels, and rebuilds the world behind a screenshot.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/render/PostProcessLayer.h"
#include "engine/ui/Text.h"
#include "game/core/CountIn.h"
#include "game/core/Link.h"
#include "game/core/ReviveOffer.h"
#include "game/core/RewardedAds.h"
#include "game/core/RunMusic.h"
#include "game/core/RunPart.h"
#include "game/core/RunScreens.h"
#include "game/core/ScreenPictures.h"
#include "game/core/ScreenWidgets.h"
#include "game/core/Steering.h"
#include "game/core/WinEffects.h"

namespace engine {
class Texture;
}

namespace game {

class Menu : public engine::ComponentT<Menu>, public RunScreens {
    BEATROLL_COMPONENT(Menu)
    using AnimRef = engine::Handle<engine::Animator>;
    using BF = Link<ScreenButton>;
    using ObjRef = engine::Handle<engine::GameObject>;

    static inline Menu* instance = nullptr;
    // Device models whose notch moves the options and balls buttons and shrinks the progress bar.
    static constexpr const char* notchedModels[] = {"iPhone10,3", "iPhone10,6", "iPhone11,8", "iPhone11,2", "iPhone11,4",
                                                    "iPhone11,6", "iPhone12,1", "iPhone12,3", "iPhone12,5"};

    // Set in the scene.
    std::vector<engine::Handle<engine::Component>> scriptsToEnable;
    Link<BlinkingText> tapToStart, tapToRestart;
    AnimRef score, revivingScreen, postProcessorAnim, optionsButton, highscore, songName, bottomBar, endButtons, winningStuff;
    // The revive offer; its panel starts hidden, so it has not published its instance yet
    // when the screens start or the first loss comes.
    Link<ReviveOffer> adCountdown;
    // The parts of the run the screens reach, handed in by the scene: the beat clock, the ball
    // and its steering, the still pictures, the rewarded ad and the win's pop.
    Link<RunMusic> music;
    Link<RunBall> ball;
    Link<Steering> steering;
    Link<ScreenPictures> pictures;
    Link<RewardedAds> ads;
    Link<WinPop> winPop;
    Link<MenuHolder> keepInGame;
    ObjRef pauseMenu;
    engine::Handle<CountIn> countIn;  // the count-in after Continue
    BF optionsButtonBF, ballsButton, closeOptionsBF, closeBallsBF, closeBuyerBF, continueBF;
    std::vector<AnimRef> pluses;
    std::vector<ObjRef> plusButtons;
    std::vector<BF> homeBFs, restartBFs, revives;
    ObjRef worldCost, worldCostAd, worldEmulationScreen, transitionScreen, CameraUI, blocker, adText, progressBarParent;
    engine::Handle<engine::Text> worldCostText;
    AnimRef worldName;
    BF previousWorld, nextWorld;
    engine::Handle<engine::Text> highscoreText, songNameText;
    engine::Handle<engine::PostProcessLayer> postProcessLayer;
    engine::Handle<engine::Component> tutorial;  // the tutorial handler
    std::vector<engine::Handle<engine::Component>> scriptsWithCoroutinesToStop;
    // Shades laid over what a side panel leaves uncovered but idle: the corner buttons under
    // every panel, the balances under the options panel (a shop keeps them bright: they pay),
    // the world screen's bottom bar and highscore under every panel.
    std::vector<ObjRef> cornerShades, balanceShades, worldShades;

    // Working state.
    std::vector<bool> mapBought;
    bool inWorldScreen = false;
    bool isStarted = false;
    bool isTouching = false;
    bool isMenuOpen = false;
    bool firstMapCheck = false;
    bool buyButtonIn = false;
    int nextWorldAddition = 0;
    bool shouldDisableObjects = false;
    bool shouldGenerate = false;
    bool transitionPending = false;  // from a slide's press until its reload has run
    bool sideShaded = false;  // the corner buttons rest under their shades
    bool reviving = false;  // from the ad's reward until the ball's revive move completes
    std::string transitionTrigger = "Left";
    int screenshottingFrame = -1;
    void (Menu::*reloadMethod)() = nullptr;  // run on this menu once the transition covers the screen
    std::shared_ptr<engine::Texture> transitionPicture, worldPicture;

    // What the screens need of the menus (the music selection and the sliding panels); the
    // menus fill them in. Position numbers: 0 home, 1 ball skins, 2 options, 3 coin packs.
    static inline std::function<void()> musicSelectionIn;
    static inline std::function<void()> musicSelectionOff;
    static inline std::function<void()> setLineUsualParent;
    static inline std::function<void(int)> moveMenus;
    // Hands the screens the menus' own buttons (the panels' close buttons) before they are bound.
    static inline std::function<void(Menu&)> menusLinks;
    // Joins the screens to the rest of the scene when they start (the composition root sets it).
    static inline std::function<void(Menu&)> sceneLinks;
    // Opens the world screen when the scene has no music selection to do it.
    static inline bool openWorldWithoutMenus = true;
    // Whether Continue counts in (the options' "Count-in"); without it the run goes on at once.
    static inline std::function<bool()> countInOn;
    // Where the device model comes from (the platform's device facts by default).
    static inline std::function<std::string()> deviceModel;

    int ExecutionOrder() const override { return -70; }  // before the music selection starts the manager
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    // Coming back from the background during a run pauses it with the pause panel up, so the
    // player decides when it goes on instead of finding it lost.
    void OnApplicationPause(bool pause) override;
    void Reflect(engine::Reflector& r) override;

    void StartMe();
    void Tapped();
    void Released();
    void StartGame();
    void OptionsButtonPressed(int i);
    void PauseGame();
    void UnpauseGame(bool playMusic);
    void JustUnpauseThatGameAlready(int i);
    // True from Continue until the count-in has let the run go on.
    bool CountingIn() const;
    void DoOptionsButtonIn(bool traverse = false);
    void DoOptionsButtonOut();
    void OpenOptionsMenu();
    void CloseOptionsMenu(int i);
    void OpenCharactersMenu(int i);
    void CloseCharactersMenu(int i);
    void OpenBuyersMenu(int i);
    void CloseBuyersMenu(int i);
    void ShowEndScreen(bool showEndButtons);
    void EndButtonsIn();
    void ActivateSongName();
    static void InOutControlIn(engine::Animator* anim);
    void ShowRevivingScreen();
    void Revive();
    void RevivalCompleted();
    void DoWinningIn();
    void DoWinningOut();
    void HomeButtonPressed(int i);
    void PrepareRestart(int i);
    void ReturnToHome();
    void RestartGame();
    void BasicRestart();
    void SetTransition();
    void ReceivedTransition(std::shared_ptr<engine::Texture> texture);
    void SetScreenshotOnScreen(engine::GameObject* screen, const std::shared_ptr<engine::Texture>& texture);
    void StopCoroutines();
    void PostProcessingIn();
    void AnimPost(const std::string& trigger);
    void SetPluses(bool on);
    // Shades the corner buttons (and, for the options panel, the balances) while a side panel
    // is open, and makes those buttons take no press; they cannot act then.
    void ShadeSideButtons(bool on, bool balances);
    void PrepareForTutorial();
    void UsualVariableReset();
    void AnimateAdText(const std::string& text, const std::string& trigger);

    // The world screen.
    void OpenWorldScreen(const std::string& songName) override;
    bool InWorldScreen() const override { return inWorldScreen; }
    void CloseCharactersPanel() override { CloseCharactersMenu(0); }
    void CheckMapBought();
    void PurchasedMap();
    // A purchase's success for `world`: PurchasedMap when it is the shown one, else only owned.
    void PurchasedWorld(int world);
    void ChangeWorld(int i);
    void ApplyWorld();
    void RequestEmulationScreenshot();
    void ReceivedWorldEmulation(std::shared_ptr<engine::Texture> texture);
    void Save();
    bool CurrentMapBought() const;

    // What automation's `screen` reads: paused, reviving, won, lost_offer, lost, running,
    // tutorial, world or home.
    static std::string Screen();

private:
    // Once its panel has started, the published offer is this one.
    ReviveOffer* Countdown() const { return adCountdown.Get(); }
    static void Trigger(const AnimRef& a, const std::string& trigger);
    static void SetActive(const ObjRef& o, bool on);
    static void Clickable(const BF& b, bool on);
    void WatchRunEnd();
    void ResumeRun();  // music, steering and the clock go on together
    int seenEnd = 0;  // the game manager's run end last answered
    int shownMap = -1;  // the world the world screen was last set up for
    bool startedMe = false;
};

}  // namespace game
