/*
 * Moves the game between the song list, world screen, run, pause and end screens by sending
 * triggers to animators and switching objects on and off. StartMe wires the buttons and the game
 * manager's callbacks to the menu; Update then picks up deferred work and the run's end. Home,
 * restart and world changes share one path: SetTransition asks for a picture, ReceivedTransition
 * shows it, and a later Update runs the method held in reloadMethod. The flags isStarted,
 * isMenuOpen, inWorldScreen and transitionPending decide which presses count, so they must match
 * what is on screen.
 */
#include "game/core/Menu.h"

#include <algorithm>
#include <fmt/format.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "game/core/Mess.h"
#include "game/core/MusicShop.h"
#include "game/core/NoticeBoard.h"
#include "game/core/SongReadiness.h"
#include "game/core/TimeHandler.h"
#include "game/core/TutorialHandler.h"
#include "game/core/Services.h"
#include "engine/render/Texture.h"

namespace game {

// ---- helpers ----------------------------------------------------------------------------

void Menu::Trigger(const AnimRef& a, const std::string& trigger) {
    // Sends the trigger without switching the object on; a panel that may be inactive goes through
    // InOutControlIn instead.
    engine::Animator* anim = a.Get();
    if (!anim) return;
    anim->SetTrigger(trigger);
}
void Menu::SetActive(const ObjRef& o, bool on) {
    if (engine::GameObject* go = o.Get()) go->SetActive(on);
}
void Menu::Clickable(const BF& b, bool on) {
    if (ScreenButton* bf = b.Get()) bf->SetCanClick(on);
}
void Menu::InOutControlIn(engine::Animator* anim) {
    if (!anim) return;
    // The object is switched on before the triggers are touched, so the animator that receives
    // them is an active one.
    if (!anim->gameObject()->activeSelf()) anim->gameObject()->SetActive(true);
    anim->ResetTrigger("Out");  // an earlier "Out" not yet played must not follow this "In"
    anim->SetTrigger("In");
}

namespace {
void PauseMusic(const Link<RunMusic>& music, bool pause) {
    // Live skips a music component that has not published itself yet or is already destroyed, so
    // callers need no check of their own.
    if (RunMusic* m = music.Live()) m->PauseMusic(pause);
}
void SetCollider(const Link<RunBall>& ball, bool on) {
    if (RunBall* b = ball.Live()) b->SetColliderEnabled(on);
}
}  // namespace

// ---- start ------------------------------------------------------------------------------

void Menu::Start() {
    instance = this;
    // With the song screen in the scene, the game manager's start-up order calls StartMe;
    // a scene without it starts here.
    if (!startedMe && !musicSelectionIn) StartMe();
}

void Menu::OnDestroy() {
    // Compared first, so that destroying an old menu does not clear the pointer of one that has
    // taken its place.
    if (instance == this) instance = nullptr;
}

void Menu::StartMe() {
    // Set at once so that Start, if it comes after the manager's call, does not run this a second
    // time.
    startedMe = true;
    Mess* mess = Mess::instance;
    // The game manager and the buttons may outlive the menu: what they keep reaches it by handle.
    engine::Handle<Menu> self(this);
    // Ownership is rebuilt from the store: a world counts as owned when its saved flag is 1 or its
    // cost is 0. Indices follow mess->maps, so entry 2 here and the key "map2Bought" both mean
    // maps[2].
    mapBought.clear();
    if (mess) {
        auto& store = Services::Store();
        for (size_t w = 0; w < mess->maps.size(); ++w)
            mapBought.push_back(store.GetInt(fmt::format("map{}Bought", w), 0) == 1 || mess->maps[w].cost == 0);
        // Answers false for a world outside the list and once the menu is destroyed, so the
        // manager may ask with an unchecked index.
        mess->mapBought = [self](int w) {
            return self && w >= 0 && w < static_cast<int>(self->mapBought.size()) && self->mapBought[static_cast<size_t>(w)];
        };
        // Called with the game manager's current world set to the world paid for.
        mess->mapPurchased = [self] { if (self) self->PurchasedWorld(Mess::instance ? Mess::instance->currMap : -1); };
        // Joins the manager's list of savers, which is how the ownership flags reach the store
        // through Save.
        mess->extraSaves.push_back([self] { if (self) self->Save(); });
    }
    if (worldCost)
        if (auto* b = worldCost->GetComponentInChildren<ScreenButton>(true))
            b->StartMe([](int i) { if (Mess::instance) Mess::instance->RequestMapPurchase(i); }, 0);
    // This hook runs before the binds below, so button links it fills in are wired with the rest.
    // sceneLinks runs after them and suits links that are read later, such as the ads and the win
    // screen.
    if (menusLinks) menusLinks(*this);
    // A missing button is skipped, so a scene may leave out some of them. The index is what the
    // handler receives as its argument when no other value is given.
    auto bind = [](const BF& b, std::function<void(int)> f, int index = 0) {
        if (ScreenButton* bf = b.Get()) bf->StartMe(std::move(f), index);
    };
    bind(optionsButtonBF, [self](int i) { if (self) self->OptionsButtonPressed(i); });
    bind(ballsButton, [self](int i) { if (self) self->OpenCharactersMenu(i); });
    bind(closeOptionsBF, [self](int i) { if (self) self->CloseOptionsMenu(i); });
    bind(closeBallsBF, [self](int i) { if (self) self->CloseCharactersMenu(i); });
    bind(closeBuyerBF, [self](int i) { if (self) self->CloseBuyersMenu(i); });
    // The buyers' panel opens from the first plus; its button is looked up among the children,
    // inactive ones included.
    if (!pluses.empty() && pluses[0])
        if (auto* b = pluses[0]->gameObject()->GetComponentInChildren<ScreenButton>(true)) b->StartMe([self](int i) { if (self) self->OpenBuyersMenu(i); }, 0);
    bind(continueBF, [self](int i) { if (self) self->JustUnpauseThatGameAlready(i); });
    for (const BF& b : homeBFs) bind(b, [self](int i) { if (self) self->HomeButtonPressed(i); });
    for (const BF& b : restartBFs) bind(b, [self](int i) { if (self) self->PrepareRestart(i); });
    // The index is the direction here: it reaches ChangeWorld as -1 or 1 and is later handed to
    // the game manager as the step.
    bind(previousWorld, [self](int i) { if (self) self->ChangeWorld(i); }, -1);
    bind(nextWorld, [self](int i) { if (self) self->ChangeWorld(i); }, 1);
    // The link is copied into each handler, so a press looks up the ball at that moment and does
    // nothing if it is gone.
    for (const BF& b : revives)
        bind(b, [ball = ball](int i) {
            if (RunBall* p = ball.Live()) {
                // A press can be turned down by the ball. Comparing its state before and after the
                // call lets the end screens leave only when this press really began a revive.
                const bool wasFallen = !p->IsRolling() && !p->IsReviving();
                p->Revive(i);
                if (wasFallen && p->IsReviving() && Menu::instance) Menu::instance->Revive();
            }
        });
    shouldGenerate = false;
    shouldDisableObjects = false;
    // The song's progress bar belongs to the beat clock; the notched phones scale its parent.
    if (RunMusic* m = music.Live(); !progressBarParent.Get() && m) progressBarParent = m->ProgressBarParent();
    // The deviceModel hook, when set, takes the place of the device service's answer.
    const std::string model = deviceModel ? deviceModel() : Services::Device().Model();
    for (const char* m : notchedModels) {
        if (model != m) continue;
        auto place = [](const BF& b, glm::vec2 p) {
            // Placing works on the button's own transform and skips one that is not a
            // RectTransform.
            if (engine::Component* bf = b.Target())
                if (auto* rt = dynamic_cast<engine::RectTransform*>(bf->transform())) rt->SetAnchoredPosition(p);
        };
        place(optionsButtonBF, {-94.0f, -80.0f});
        place(ballsButton, {-94.0f, -200.0f});
        if (engine::GameObject* bar = progressBarParent.Get()) bar->transform()->SetLocalScale(glm::vec3(0.84f));
        break;
    }
    isMenuOpen = false;
    isStarted = false;
    if (sceneLinks) sceneLinks(*this);
    // Assigned after sceneLinks because the lambda copies the ads link as it is now; a link filled
    // in later would not be seen. With no live ads component the request is dropped and the reward
    // is not called from here.
    if (mess)
        mess->rewardedAd = [ads = ads](std::function<void()> reward) {
            if (RewardedAds* a = ads.Live()) a->WatchRewardedAd(std::move(reward));
        };
    // These callbacks take no handle but look up the instance when called, so after the menu is
    // gone they do nothing.
    if (WinPop* w = winPop.Live())
        w->JoinScreens([] { if (Menu* m = Menu::instance) m->DoWinningIn(); },
                       [](bool on) {
                           if (Menu* m = Menu::instance) SetActive(m->CameraUI, on);
                       });
    if (ReviveOffer* c = Countdown()) c->StartMe();
    // The song screen starts the tutorial or asks for the still picture after the manager's
    // start; without it the screens open the tutorial or the world screen themselves.
    if (!musicSelectionIn && openWorldWithoutMenus) {
        if (mess && mess->playTutorial) mess->StartTutorial();
        else if (RunMusic* m = music.Live()) OpenWorldScreen(m->MusicClipName());
        else OpenWorldScreen(std::string());
    }
}

// ---- run ----------------------------------------------------------------------------------

void Menu::Tapped() {
    // Holding a finger down counts as one tap. The latch is set even when the tap starts nothing,
    // so a tap refused because a panel was open cannot start the run until the finger has been
    // lifted.
    if (isTouching) return;
    isTouching = true;
    // During a slide the world or the run is about to be replaced: a run started now would be
    // cleared by the reload, leaving a started run on the world screen that no tap can start.
    if (!isStarted && !isMenuOpen && !transitionPending && CurrentMapBought()) StartGame();
}

void Menu::Released() { isTouching = false; }

// Takes the world screen's parts out, brings the score in and sets the run going. The checks come
// first, so a refused start leaves the screen as it was.
void Menu::StartGame() {
    Mess* mess = Mess::instance;
    if (!mess) return;
    // A song still being prepared cannot start; the tap says why and does nothing else.
    if (const MusicShop* shop = MusicShop::Current(); shop && !SongReadiness::Ready(shop->CurrItem())) {
        NoticeBoard::Post(SongReadiness::Failed(shop->CurrItem()) ? SongReadiness::failedText : SongReadiness::notReadyText);
        return;
    }
    // BasicRestart switches the same components off again, so they are enabled just for the length
    // of a run.
    for (const auto& c : scriptsToEnable)
        if (engine::Component* comp = c.Get()) comp->SetEnabled(true);
    // The score went out (scaled away) at the last restart; switching it back on alone would
    // keep it at that scale, so it comes in either way.
    InOutControlIn(score.Get());
    if (RunBall* b = ball.Live()) b->ResetScore();
    if (BlinkingText* t = tapToStart.Get()) t->VanishText();
    Trigger(optionsButton, "Traverse");
    Trigger(bottomBar, "Out");
    Trigger(highscore, "Out");
    Trigger(songName, "Out");
    Trigger(worldName, "Out");
    for (const ObjRef& o : plusButtons) SetActive(o, false);
    // In the tutorial the intro is still showing when the first tap starts the run, so it is faded
    // here.
    if (mess->playTutorial)
        if (TutorialHandler* t = TutorialHandler::instance) t->FadeIntro();
    mess->isPlaying = true;
    if (RunMusic* m = music.Live()) m->PlayStart();
    SetCollider(ball, true);
    Mess::SendSongEvent("song_start");
    mess->SongFirstPlay();
    isStarted = true;
    // Forgets the last end that was answered, so the next one counts as new even if it is of the
    // same kind.
    seenEnd = 0;
}

void Menu::OptionsButtonPressed(int) {
    const RunBall* b = ball.Live();
    // The ball's flight back after a revive may also be paused, even while isPlaying is not set;
    // otherwise the button would open the options panel in the middle of it.
    const bool reviveMove = b && b->IsReviving();
    if ((Mess::instance && Mess::instance->isPlaying) || reviveMove) {
        PauseGame();
        return;
    }
    if (isMenuOpen) return;
    if (inWorldScreen) DoOptionsButtonOut();
    OpenOptionsMenu();
}

void Menu::OnApplicationPause(bool pause) {
    // Acts on the call with pause false, the return to the game, so the player comes back to the
    // pause panel and not to a moving ball.
    if (pause) return;
    // The tutorial has no pause button: it freezes itself and shows its intro while no finger holds.
    if (Mess::instance && Mess::instance->playTutorial) return;
    const RunBall* b = ball.Live();
    const bool reviveMove = b && b->IsReviving();
    if ((Mess::instance && Mess::instance->isPlaying) || reviveMove) PauseGame();
}

void Menu::PauseGame() {
    Mess* mess = Mess::instance;
    // A pause that is already in place is left alone unless the count-in is running; then the
    // panel has gone out and must return.
    if (!mess) return;
    // A pause during the count-in stops it and brings the panel back over the still game.
    if (mess->isPaused && !CountingIn()) return;
    if (CountIn* c = countIn.Get()) c->Cancel();
    // The zero time scale is what holds the run still. ResumeRun sets it back to 1, so leaving the
    // pause has to end there.
    engine::Time::timeScale = 0.0f;
    if (Steering* s = steering.Live()) s->SetCanControl(false);
    // During a count-in the music is still paused from the first time, so it is paused again only
    // when the game was not.
    if (!mess->isPaused) PauseMusic(music, true);
    mess->isPaused = true;
    DoOptionsButtonOut();
    PostProcessingIn();
    if (engine::GameObject* p = pauseMenu.Get()) InOutControlIn(p->GetComponent<engine::Animator>());
    // Also covers a panel without an Animator, for which InOutControlIn does nothing.
    SetActive(pauseMenu, true);
}

// Continue leaves the game frozen while the panel and the overlay go out; with the count-in on,
// it counts three beats of the song's tempo (as the game runs it) before the run goes on.
void Menu::UnpauseGame(bool playMusic) {
    // playMusic tells the callers apart: true is Continue, which may count in, and false is a
    // restart, which resumes at once. Without a pause in place the call does nothing.
    Mess* mess = Mess::instance;
    if (!mess || !mess->isPaused) return;
    CountIn* counter = countIn.Get();
    // The panel was already sent out when this count-in began, so neither branch repeats that.
    if (counter && counter->Running()) {
        if (playMusic) return;  // a second Continue while the panel leaves changes nothing
        counter->Cancel();
        ResumeRun();  // a restart during the count-in goes on at once
        return;
    }
    if (engine::GameObject* p = pauseMenu.Get())
        if (auto* a = p->GetComponent<engine::Animator>()) a->SetTrigger("Out");
    // A restart skips this because BasicRestart has brought the options button in by itself before
    // calling here.
    if (playMusic) DoOptionsButtonIn();
    AnimPost("Out");
    // An unset countInOn counts as switched on; without a CountIn component the run resumes
    // straight away.
    const bool count = playMusic && counter && (!countInOn || countInOn());
    if (!count) {
        ResumeRun();
        return;
    }
    const RunMusic* clock = music.Live();
    // Beat is taken as beats per second, with 2 standing in when no music is live. At 2 beats and
    // a time multiplier of 1.5 one count lasts 1 / 3 s; the floor of 0.1 avoids a division by zero
    // and caps a count at 10 s.
    float beatsPerSecond = clock ? clock->Beat() : 2.0f;
    if (TimeHandler* th = TimeHandler::instance) beatsPerSecond *= th->TimeMultiplier();
    engine::Handle<Menu> self(this);
    counter->Begin(
        1.0f / std::max(beatsPerSecond, 0.1f),
        [self] {
            // Tells the counter when the screen is clear: both the panel and the overlay must be
            // inactive. If the menu is gone it answers true, so the counter does not wait for
            // panels that no one can report on.
            if (!self) return true;
            engine::GameObject* panel = self->pauseMenu.Get();
            engine::Animator* post = self->postProcessorAnim.Get();
            return !(panel && panel->activeSelf()) && !(post && post->gameObject()->activeSelf());
        },
        [self] {
            if (self) self->ResumeRun();
        },
        [music = music] {
            if (RunMusic* m = music.Live()) m->PlayClick();
        });
}

void Menu::ResumeRun() {
    Mess* mess = Mess::instance;
    // Checked again because the count-in calls this later; if the pause has ended by then, nothing
    // is touched.
    if (!mess || !mess->isPaused) return;
    // Undoes PauseGame's holds: music, the pause flag, steering and the time scale. The panel and
    // overlay are not handled here, as UnpauseGame has sent them out already.
    PauseMusic(music, false);
    mess->isPaused = false;
    if (Steering* s = steering.Live()) s->SetCanControl(true);
    engine::Time::timeScale = 1.0f;
}

bool Menu::CountingIn() const {
    const CountIn* c = countIn.Get();
    return c && c->Running();
}

void Menu::JustUnpauseThatGameAlready(int) { UnpauseGame(true); }

void Menu::DoOptionsButtonIn(bool traverse) {
    // With traverse set, the button gets "Traverse" in place of "In", and its object is not
    // switched on here; BasicRestart does that itself afterwards.
    if (engine::Animator* a = optionsButton.Get()) {
        if (traverse) a->SetTrigger("Traverse");
        else InOutControlIn(a);  // a button hidden by its Out wakes in its rest pose: bring it in
    }
    Clickable(optionsButtonBF, true);
}

void Menu::DoOptionsButtonOut() {
    Trigger(optionsButton, "Out");
    // Clicks are refused at once, while the "Out" animation may still show the button.
    Clickable(optionsButtonBF, false);
}

// ---- side panels ----------------------------------------------------------------------------

void Menu::OpenOptionsMenu() {
    if (isMenuOpen || isStarted) return;  // a started run has its own panels
    // The number picks the panel to slide to: 1 is the characters, 2 the options, 3 the buyers,
    // and 0 slides back from whichever is open.
    if (moveMenus) moveMenus(2);
    if (inWorldScreen) DoOptionsButtonOut();
    Clickable(closeOptionsBF, true);
    isMenuOpen = true;
    // The options panel also shades the balances; the characters and buyers panels pass false and
    // leave them unshaded.
    ShadeSideButtons(true, true);
}

void Menu::CloseOptionsMenu(int) {
    // The early return keeps a second press on the close button from sliding and unshading again.
    if (!isMenuOpen) return;
    if (moveMenus) moveMenus(0);
    if (inWorldScreen) DoOptionsButtonIn();
    Clickable(closeOptionsBF, false);
    isMenuOpen = false;
    ShadeSideButtons(false, true);
}

void Menu::OpenCharactersMenu(int) {
    if (isMenuOpen || isStarted) return;
    if (moveMenus) moveMenus(1);
    Clickable(closeBallsBF, true);
    isMenuOpen = true;
    ShadeSideButtons(true, false);
}

void Menu::CloseCharactersMenu(int) {
    if (!isMenuOpen) return;
    if (moveMenus) moveMenus(0);
    Clickable(closeBallsBF, false);
    isMenuOpen = false;
    ShadeSideButtons(false, false);
}

void Menu::OpenBuyersMenu(int) {
    if (isMenuOpen || isStarted) return;
    if (moveMenus) moveMenus(3);
    Clickable(closeBuyerBF, true);
    isMenuOpen = true;
    ShadeSideButtons(true, false);
}

void Menu::CloseBuyersMenu(int i) {
    if (!isMenuOpen) return;
    // Sliding back and unshading are the same for both panels, so that method does the work. It
    // clears isMenuOpen itself, which is why the guard has to come before it.
    CloseCharactersMenu(i);
    Clickable(closeBuyerBF, false);
    isMenuOpen = false;
}

// ---- end of a run ---------------------------------------------------------------------------

void Menu::ShowEndScreen(bool showEndButtons) {
    // showEndButtons is false while a revive is on offer; the end buttons then stay out and the
    // countdown is shown instead.
    DoOptionsButtonOut();
    if (engine::Animator* h = highscore.Get()) h->gameObject()->SetActive(true);
    if (engine::Text* t = highscoreText.Get()) t->text = std::to_string(RunBall::highscore);
    Trigger(highscore, "In");
    if (showEndButtons) EndButtonsIn();
}

void Menu::EndButtonsIn() { InOutControlIn(endButtons.Get()); }

void Menu::ActivateSongName() { InOutControlIn(songName.Get()); }

void Menu::ShowRevivingScreen() {
    // Stays set until Update sees the ball out of its revive with the run going on, or a restart
    // clears it. Screen reports "reviving" for as long.
    reviving = true;
    InOutControlIn(revivingScreen.Get());
    PostProcessingIn();
}

// Takes every end panel out whichever one was showing, then clears the run's end in the manager,
// so that WatchRunEnd and Screen no longer treat the run as over.
void Menu::Revive() {
    AnimPost("Out");
    Trigger(highscore, "Out");
    Trigger(revivingScreen, "Out");
    Trigger(endButtons, "Out");
    DoOptionsButtonIn();
    if (Mess::instance && Mess::instance->playTutorial) Trigger(optionsButton, "Traverse");
    DoWinningOut();
    if (Mess::instance) {
        Mess::instance->TutorialOut();
        Mess::instance->runEnd = Mess::RunEnd::None;
    }
    // Cleared together with runEnd, so a second loss in the same run is answered again.
    seenEnd = 0;
}

void Menu::RevivalCompleted() { reviving = false; }

void Menu::DoWinningIn() { InOutControlIn(winningStuff.Get()); }

void Menu::DoWinningOut() {
    // Restart and revive call this whether or not the run was won, so a panel that is not showing
    // gets no trigger.
    if (engine::Animator* w = winningStuff.Get(); w && w->gameObject()->activeSelf()) w->SetTrigger("Out");
}

// The game manager reports a run's end through its state; the screens answer in the frame after.
void Menu::WatchRunEnd() {
    Mess* mess = Mess::instance;
    // seenEnd holds the last state answered, which turns a state that lasts many frames into one
    // reaction. The methods that begin or revive a run reset it.
    if (!mess || static_cast<int>(mess->runEnd) == seenEnd) return;
    seenEnd = static_cast<int>(mess->runEnd);
    switch (mess->runEnd) {
        case Mess::RunEnd::LostOffer:
            ShowEndScreen(false);
            // The offer needs its countdown: the animator brings it in and the manager's
            // revivingTime sets how long it runs.
            if (ReviveOffer* c = Countdown()) {
                if (engine::Animator* a = c->Anim()) InOutControlIn(a);
                c->StartCountdown(mess->revivingTime);
            }
            break;
        case Mess::RunEnd::Lost: ShowEndScreen(true); break;
        case Mess::RunEnd::Won:
            DoOptionsButtonOut();
            EndButtonsIn();
            // With a live win component the winning panel comes in through the callback given to
            // JoinScreens; without one it is brought in directly.
            if (WinPop* w = winPop.Live()) w->Pop();
            else DoWinningIn();
            break;
        case Mess::RunEnd::None: break;
    }
}

// ---- transitions ----------------------------------------------------------------------------

void Menu::Update() {
    // The reload waits for an Update so that it does not run inside the button press or the
    // screenshot callback. Both flags are cleared before the call, so a transition requested by
    // the reload itself would not be wiped.
    if (shouldGenerate) {
        shouldGenerate = false;
        transitionPending = false;
        if (reloadMethod) (this->*reloadMethod)();
    }
    if (shouldDisableObjects) {
        // Taken up here, after ReceivedWorldEmulation has put the picture on screen, so the scene
        // goes dark behind it.
        if (Mess::instance) SetActive(Mess::instance->allSceneObjects, false);
        shouldDisableObjects = false;
    }
    WatchRunEnd();
    const RunBall* b = ball.Live();
    // The revive counts as finished when the ball has stopped reviving and the manager is playing
    // again; either one alone is not enough.
    if (reviving && b && !b->IsReviving() && Mess::instance && Mess::instance->isPlaying)
        RevivalCompleted();
}

void Menu::HomeButtonPressed(int) {
    // Home leaves a started run or the world screen, once: the end buttons still take presses
    // while they go out, and a Restart after Home put the song screen's coin "+" over the next run.
    if (transitionPending || (!isStarted && !inWorldScreen)) return;
    // Stores the step to run and returns; nothing is taken down until the picture has been
    // received.
    reloadMethod = &Menu::ReturnToHome;
    transitionTrigger = "Left";
    SetTransition();
}

void Menu::PrepareRestart(int) {
    if (!isStarted || transitionPending) return;  // restarts a started run only
    reloadMethod = &Menu::RestartGame;
    transitionTrigger = "Left";
    SetTransition();
}

void Menu::SetTransition() {
    // Blocks further taps, Home, Restart and world changes until Update runs the reload. Set
    // before the request because without a picture component the answer comes within this very
    // call.
    transitionPending = true;
    // Routines of the listed components are ended first, so that they do not carry on over a world
    // about to be replaced.
    StopCoroutines();
    if (ScreenPictures* s = pictures.Live())
        s->RequestScreenshot([](std::shared_ptr<engine::Texture> t) {
            // The picture may arrive after the menu has been destroyed, so the receiver is looked
            // up at that time.
            if (Menu* m = Menu::instance) m->ReceivedTransition(std::move(t));
        }, true);
    else
        ReceivedTransition(nullptr);
}

void Menu::ReceivedTransition(std::shared_ptr<engine::Texture> texture) {
    // The screen gets just the texture's id, so the menu holds the shared pointer to keep the
    // texture alive while it is shown.
    transitionPicture = texture;
    SetScreenshotOnScreen(transitionScreen.Get(), texture);
    if (engine::GameObject* t = transitionScreen.Get())
        if (auto* a = t->GetComponent<engine::Animator>()) a->SetTrigger(transitionTrigger);
    // Set with or without a picture: a missing one still lets the reload go ahead, behind the
    // plain sky colour.
    shouldGenerate = true;
}

void Menu::SetScreenshotOnScreen(engine::GameObject* screen, const std::shared_ptr<engine::Texture>& texture) {
    // Done before the null check, so the camera's UI comes on even when no screen is given.
    SetActive(CameraUI, true);
    if (!screen) return;
    screen->SetActive(true);
    Mess* mess = Mess::instance;
    if (auto* img = screen->GetComponent<engine::Graphic>(); img && mess && mess->currMap >= 0 &&
                                                          mess->currMap < static_cast<int>(mess->maps.size())) {
        // The reload has not run yet, so currMap is still the old world and the screen takes the
        // colour the player is leaving.
        const auto& sky = mess->maps[static_cast<size_t>(mess->currMap)].textureData.skyColor;
        img->color = glm::vec4(sky.r, sky.g, sky.b, 1.0f);
    }
    // An id of 0 clears the picture of the last transition, so an old world is not shown by
    // mistake.
    if (auto* raw = screen->GetComponentInChildren<engine::RawImage>(true)) raw->texture = texture ? texture->id() : 0;
}

void Menu::StopCoroutines() {
    for (const auto& c : scriptsWithCoroutinesToStop)
        if (engine::Component* comp = c.Get()) comp->StopAllRoutines();
}

void Menu::ReturnToHome() {
    if (musicSelectionIn) musicSelectionIn();
    // From the world screen itself its song title and world bar are still in (a run took them
    // out when it started); they must not stand over the song list.
    if (inWorldScreen && !isStarted) {
        Trigger(bottomBar, "Out");
        Trigger(songName, "Out");
        Trigger(worldName, "Out");
    }
    Trigger(highscore, "Out");
    SetPluses(true);
    for (size_t i = 0; i < pluses.size() && i < 2; ++i) Trigger(pluses[i], "In");
    // Cleared after the test above, which needs to know where Home was pressed from.
    inWorldScreen = false;
    BasicRestart();
}

void Menu::RestartGame() {
    // An unset prompt gives an empty handle, which SetActive passes over, so no separate branch is
    // needed.
    SetActive(tapToStart ? engine::Handle<engine::GameObject>(tapToStart.Target()->gameObject()) : ObjRef(), true);
    if (BlinkingText* t = tapToStart.Get()) t->ShowText();
    Trigger(optionsButton, "Traverse");
    InOutControlIn(bottomBar.Get());
    if (engine::Animator* w = worldName.Get()) w->gameObject()->SetActive(true);
    if (Mess* mess = Mess::instance) {
        // Read again from the manager because the run just finished may have raised it.
        RunBall::highscore = mess->HighscoreOfCurrLevel();
        if (engine::Text* t = highscoreText.Get()) t->text = std::to_string(RunBall::highscore);
    }
    // After the tutorial run the world screen was never opened: name the song and the world
    // here, or the restart shows an empty title and bar.
    if (engine::Text* t = songNameText.Get(); t && t->text.empty())
        if (const RunMusic* m = music.Live()) t->text = m->MusicClipName();
    if (Mess* mess = Mess::instance; mess && CurrentMapBought())
        if (engine::Animator* w = worldName.Get())
            if (auto* text = w->gameObject()->GetComponentInChildren<engine::Text>(true); text && text->text.empty())
                text->text = mess->maps[static_cast<size_t>(mess->currMap)].displayedName;
    InOutControlIn(songName.Get());
    if (engine::Animator* h = highscore.Get()) {
        h->gameObject()->SetActive(true);
        h->SetBool("pause", Mess::instance && Mess::instance->isPaused);
        h->SetTrigger("Switch");
    }
    // A restart ends on the world screen, where the next tap starts the run. That also covers a
    // restart from the tutorial, which did not come through OpenWorldScreen.
    inWorldScreen = true;
    Mess::SendSongEvent("song_click");
    BasicRestart();
    // An unowned world keeps its price and hides the prompt.
    if (!CurrentMapBought()) CheckMapBought();
}

// The part shared by Home and Restart: takes the run's panels out, lifts a pause, resets the
// flags, and then has the manager clear and rebuild the world.
void Menu::BasicRestart() {
    Mess* mess = Mess::instance;
    // StartGame switches the ball's collider on again, so it stays off while the world is rebuilt
    // and waiting.
    SetCollider(ball, false);
    // The end buttons can be in only once the run has stopped, so a restart from the pause panel
    // sends them no trigger.
    if (!mess || !mess->isPlaying) Trigger(endButtons, "Out");
    Trigger(score, "Out");
    DoOptionsButtonIn(true);
    DoWinningOut();
    // A paused run must be resumed here, or the rebuilt world would stand at time scale 0. The
    // false skips the count-in.
    if (mess && mess->isPaused) UnpauseGame(false);
    else if (ReviveOffer* c = Countdown()) {
        // A negative time marks the countdown as over; Screen reads it the same way, treating 0
        // and above as an offer still running.
        c->SetTime(-1.0f);
        if (engine::Animator* a = c->Anim(); a && a->gameObject()->activeSelf()) a->SetTrigger("Out");
    }
    if (engine::Animator* o = optionsButton.Get(); o && !o->gameObject()->activeSelf()) o->gameObject()->SetActive(true);
    if (RunMusic* m = music.Live()) m->PlayRestart();
    if (isMenuOpen) ShadeSideButtons(false, true);
    isMenuOpen = false;
    isStarted = false;
    reviving = false;
    // Clearing comes before generating, so the new world is not laid over the remains of the old
    // one.
    if (mess) {
        mess->ClearForRestart();
        mess->Generate(false);
    }
    seenEnd = 0;
    for (const auto& c : scriptsToEnable)
        if (engine::Component* comp = c.Get()) comp->SetEnabled(false);
}

// ---- overlay, pluses, tutorial ----------------------------------------------------------------

void Menu::PostProcessingIn() {
    // The overlay's object and the layer are both switched on before the trigger, so the animation
    // has something to play on.
    if (engine::Animator* a = postProcessorAnim.Get()) a->gameObject()->SetActive(true);
    if (engine::PostProcessLayer* l = postProcessLayer.Get()) l->SetEnabled(true);
    AnimPost("In");
}

// Clears the opposite trigger before setting the new one, so quick pause and continue presses
// leave one pending direction, the latest. A trigger other than "In" or "Out" is logged and
// ignored.
void Menu::AnimPost(const std::string& trigger) {
    engine::Animator* a = postProcessorAnim.Get();
    if (trigger == "Out") {
        if (a) {
            a->ResetTrigger("In");
            a->SetTrigger("Out");
        }
    } else if (trigger == "In") {
        if (a) {
            a->ResetTrigger("Out");
            a->SetTrigger("In");
        }
    } else {
        engine::Log::Info("Wrong Trigger");
    }
}

void Menu::ShadeSideButtons(bool on, bool balances) {
    sideShaded = on;
    for (const ObjRef& o : cornerShades) SetActive(o, on);
    // Unshading switches the balances off whatever was passed, so closing with false also clears
    // shades that an options panel left.
    for (const ObjRef& o : balanceShades) SetActive(o, on && balances);
    for (const ObjRef& o : worldShades) SetActive(o, on);
    // A shaded corner button must not take presses either, so shade and click state are set
    // together.
    Clickable(ballsButton, !on);
    if (!pluses.empty() && pluses[0])
        if (auto* b = pluses[0]->gameObject()->GetComponentInChildren<ScreenButton>(true)) b->SetCanClick(!on);
    // The options panel on the world screen also sends the options button out and back in
    // (which sets it the same way); under a shop, or on the song screen, it stays and rests.
    Clickable(optionsButtonBF, !on);
}

void Menu::SetPluses(bool on) {
    // The first plus is switched as a whole, while up to two plus buttons follow; further entries
    // in either list are left alone.
    if (!pluses.empty())
        if (engine::Animator* p = pluses[0].Get()) p->gameObject()->SetActive(on);
    for (size_t i = 0; i < plusButtons.size() && i < 2; ++i) SetActive(plusButtons[i], on);
}

// Clears the screen for a run that starts without the song list or world screen: their parts are
// switched off outright, with no "Out" animation, and the scene's objects are switched on.
void Menu::PrepareForTutorial() {
    if (MenuHolder* k = keepInGame.Get()) k->SetCanvasAsParent();
    if (musicSelectionOff) musicSelectionOff();
    SetPluses(false);
    for (const AnimRef* a : {&optionsButton, &bottomBar, &highscore, &songName, &worldName})
        if (engine::Animator* anim = a->Get()) anim->gameObject()->SetActive(false);
    if (tapToStart) tapToStart.Target()->gameObject()->SetActive(false);
    if (Mess::instance) SetActive(Mess::instance->allSceneObjects, true);
    // Picture screens from an earlier transition would cover the tutorial, so the camera's UI and
    // the world picture go off as well.
    SetActive(CameraUI, false);
    SetActive(worldEmulationScreen, false);
}

// Resets the panel and run flags without touching the world or the music; the shades are lifted
// first, while isMenuOpen still tells whether a panel was open.
void Menu::UsualVariableReset() {
    if (isMenuOpen) ShadeSideButtons(false, true);
    isMenuOpen = false;
    isStarted = false;
}

void Menu::AnimateAdText(const std::string& text, const std::string& trigger) {
    engine::GameObject* go = adText.Get();
    if (!go) return;
    // The text is written before the object is switched on, so it does not appear with its
    // previous message.
    if (auto* t = go->GetComponentInChildren<engine::Text>(true)) t->text = text;
    if (!go->activeSelf()) go->SetActive(true);
    if (auto* a = go->GetComponent<engine::Animator>()) a->SetTrigger(trigger);
}

// ---- world screen -------------------------------------------------------------------------------

bool Menu::CurrentMapBought() const {
    // Answers false for a missing manager, an index outside the list, and before StartMe has
    // filled the list, so callers that get true may index mapBought and maps with currMap.
    const Mess* mess = Mess::instance;
    if (!mess) return false;
    return mess->currMap >= 0 && mess->currMap < static_cast<int>(mapBought.size()) && mapBought[static_cast<size_t>(mess->currMap)];
}

void Menu::Save() {
    auto& store = Services::Store();
    // Writes the keys that StartMe reads back. Worlds with no cost are stored as 1 too, since they
    // were marked as owned at the start.
    for (size_t w = 0; w < mapBought.size(); ++w) store.SetInt(fmt::format("map{}Bought", w), mapBought[w] ? 1 : 0);
}

void Menu::OpenWorldScreen(const std::string& name) {
    Mess* mess = Mess::instance;
    // Drops a request from ReceivedWorldEmulation that Update has not yet carried out; it would
    // switch off the scene objects turned on just below.
    shouldDisableObjects = false;
    if (setLineUsualParent) setLineUsualParent();
    SetActive(CameraUI, false);
    SetActive(worldEmulationScreen, false);
    if (mess) SetActive(mess->allSceneObjects, true);
    if (engine::Animator* h = highscore.Get()) {
        if (!h->gameObject()->activeSelf()) h->gameObject()->SetActive(true);
        h->SetBool("pause", true);
        h->SetTrigger("Switch");
    }
    for (size_t i = 0; i < pluses.size() && i < 2; ++i) Trigger(pluses[i], "Out");
    // The record belongs to the current level, so it is fetched before the label is written.
    if (mess) RunBall::highscore = mess->HighscoreOfCurrLevel();
    if (engine::Text* t = highscoreText.Get()) t->text = std::to_string(RunBall::highscore);
    if (engine::Text* t = songNameText.Get()) t->text = name;
    InOutControlIn(songName.Get());
    if (MenuHolder* k = keepInGame.Get()) k->Move(0);
    InOutControlIn(bottomBar.Get());
    if (!CurrentMapBought()) {
        // The price bar is already on at this point. Marking it as in keeps CheckMapBought from
        // sending it another "In".
        SetActive(worldCost, true);
        buyButtonIn = true;
    }
    Mess::SendSongEvent("song_click");
    // While this is set, parts are switched on and off directly instead of being animated, as
    // there is no earlier world to change from. It covers just the one check below.
    firstMapCheck = true;
    CheckMapBought();
    inWorldScreen = true;
    firstMapCheck = false;
}

void Menu::CheckMapBought() {
    Mess* mess = Mess::instance;
    if (!mess) return;
    // Remembers which world the screen describes, so that PurchasedWorld can tell a payment for it
    // from one for another world.
    shownMap = mess->currMap;
    if (CurrentMapBought()) {
        // An owned world takes the same path as one just paid for: the price goes out, and the
        // name and the start prompt come in.
        PurchasedMap();
        return;
    }
    if (engine::GameObject* wc = worldCost.Get()) {
        if (wc->activeSelf()) {
            // Going from an owned world to a priced one brings the bar in. Between two priced
            // worlds it is in already, so its label changes in place.
            if (!buyButtonIn)
                if (auto* a = wc->GetComponent<engine::Animator>()) a->SetTrigger("In");
        } else if (inWorldScreen) {
            wc->SetActive(true);
        }
        // PurchasedMap refuses clicks on the buy button, so they are allowed again for each world
        // still to be paid for.
        if (auto* b = wc->GetComponentInChildren<ScreenButton>(true)) b->SetCanClick(true);
    }
    Trigger(worldName, "Out");
    const Data& w = mess->maps[static_cast<size_t>(mess->currMap)];
    engine::GameObject* priceText = worldCostText ? worldCostText->gameObject() : nullptr;
    // A world paid for with an ad shows its own label in place of a price, so one of the two
    // labels is on and the other off.
    if (w.currency == Currency::ad) {
        if (priceText) priceText->SetActive(false);
        SetActive(worldCostAd, true);
    } else {
        SetActive(worldCostAd, false);
        if (priceText) priceText->SetActive(true);
        // The currency's number picks the icon drawn after the price: a cost of 500 with currency
        // value 1 gives "500<sprite=1>".
        if (engine::Text* t = worldCostText.Get()) t->text = fmt::format("{}<sprite={}>", w.cost, static_cast<int>(w.currency));
    }
    if (BlinkingText* t = tapToStart.Get()) {
        // On first opening the prompt is switched off at once; later it fades out, and only if it
        // is still on.
        if (firstMapCheck) tapToStart.Target()->gameObject()->SetActive(false);
        else if (t->On()) t->VanishText();
    }
    buyButtonIn = true;
}

void Menu::PurchasedMap() {
    Mess* mess = Mess::instance;
    if (!mess || mess->currMap < 0 || mess->currMap >= static_cast<int>(mapBought.size())) return;
    // Set before the screen changes. For a world already owned this alters nothing, so
    // CheckMapBought can call here freely.
    mapBought[static_cast<size_t>(mess->currMap)] = true;
    if (tapToStart) tapToStart.Target()->gameObject()->SetActive(true);
    if (firstMapCheck) {
        SetActive(worldCost, false);
        if (engine::Animator* w = worldName.Get()) w->gameObject()->SetActive(true);
    } else {
        if (engine::GameObject* wc = worldCost.Get()) {
            if (auto* a = wc->GetComponent<engine::Animator>()) a->SetTrigger("Out");
            if (auto* b = wc->GetComponentInChildren<ScreenButton>(true)) b->SetCanClick(false);
        }
        if (engine::Animator* w = worldName.Get()) {
            // A name hidden by being switched off is switched on. One that is active gets "In"
            // only if the price bar had replaced it, so moving between two owned worlds does not
            // replay the animation.
            if (!w->gameObject()->activeSelf()) w->gameObject()->SetActive(true);
            else if (buyButtonIn) w->SetTrigger("In");
        }
    }
    if (BlinkingText* t = tapToStart.Get()) t->ShowText();
    if (engine::Animator* w = worldName.Get())
        if (auto* text = w->gameObject()->GetComponentInChildren<engine::Text>(true))
            text->text = mess->maps[static_cast<size_t>(mess->currMap)].displayedName;
    // Cleared last, because the name's animation above depends on whether the price was showing.
    buyButtonIn = false;
}

void Menu::PurchasedWorld(int world) {
    if (world < 0 || world >= static_cast<int>(mapBought.size())) return;
    // A negative shownMap means no world has been shown yet. PurchasedMap works on the manager's
    // current world, which is the one paid for when this is called.
    if (shownMap < 0 || world == shownMap) {
        PurchasedMap();
        return;
    }
    // Paid for while another world is shown: it is owned, and the shown world's screen stays.
    mapBought[static_cast<size_t>(world)] = true;
}

void Menu::ChangeWorld(int i) {
    // The arrows leave with the bar when a run starts; a press while they go changes nothing.
    if (isMenuOpen || isStarted || transitionPending) return;
    reloadMethod = &Menu::ApplyWorld;
    nextWorldAddition = i;
    // The slide follows the arrow: the next world sends "Left" and the previous one "Right".
    transitionTrigger = i == 1 ? "Left" : "Right";
    SetTransition();
}

void Menu::ApplyWorld() {
    Mess* mess = Mess::instance;
    if (!mess) return;
    // The world has to change first, since the ownership check and the generation after it read
    // the manager's current world.
    mess->ChangeWorld(nextWorldAddition);
    mess->ClearForRestart();
    CheckMapBought();
    mess->Generate(false);
}

void Menu::RequestEmulationScreenshot() {
    // The frame number is also given to ScreenPictures, so both hold the frame in which this
    // picture was asked for.
    screenshottingFrame = engine::Time::frameCount;
    ScreenPictures::screenshottingFrame = screenshottingFrame;
    if (ScreenPictures* s = pictures.Live())
        s->RequestScreenshot([](std::shared_ptr<engine::Texture> t) {
            if (Menu* m = Menu::instance) m->ReceivedWorldEmulation(std::move(t));
        }, true);
}

void Menu::ReceivedWorldEmulation(std::shared_ptr<engine::Texture> texture) {
    // Kept for the same reason as transitionPicture; a separate member lets both pictures be alive
    // together.
    worldPicture = texture;
    SetScreenshotOnScreen(worldEmulationScreen.Get(), texture);
    shouldDisableObjects = true;
}

// ---- automation -----------------------------------------------------------------------------------

std::string Menu::Screen() {
    // The order of the tests is the priority: a paused run reports "paused" even while the ball is
    // reviving, and an ended one its result before "running". Works without a menu as well, from
    // the manager's state alone.
    const Mess* mess = Mess::instance;
    const Menu* menu = instance;
    if (!mess) return "home";
    if (mess->isPaused) return "paused";
    // The ball flies back to the road after a revive or the win's Endless, before the run goes on.
    const RunBall* b = menu ? menu->ball.Live() : nullptr;
    if ((menu && menu->reviving) || (b && b->IsReviving())) return "reviving";
    if (mess->runEnd == Mess::RunEnd::Won) return "won";
    if (mess->runEnd == Mess::RunEnd::LostOffer) {
        // The offer lasts while its countdown runs (also in the frame before the screens start
        // it); once it has run out, the end buttons are in and this is the end screen.
        const bool answered = menu && menu->seenEnd == static_cast<int>(Mess::RunEnd::LostOffer);
        const ReviveOffer* c = menu ? menu->Countdown() : nullptr;
        return !answered || (c && c->Time() >= 0.0f) ? "lost_offer" : "lost";
    }
    if (mess->runEnd == Mess::RunEnd::Lost) return "lost";
    if (mess->isPlaying) return "running";
    // A tutorial that has been asked for counts as "tutorial" only until its run starts, as
    // isPlaying was tested above.
    if (mess->playTutorial && TutorialHandler::instance && TutorialHandler::instance->enabled()) return "tutorial";
    if (menu && menu->inWorldScreen) return "world";
    return "home";
}

namespace {
// The buttons' handles, for the state dump and the scripts that click them.
std::vector<engine::Handle<engine::Component>> Handles(const std::vector<Link<ScreenButton>>& buttons) {
    std::vector<engine::Handle<engine::Component>> handles;
    // Keeps the buttons' order, and an unset button still takes its place, so an index in the dump
    // matches the one in the list.
    for (const auto& b : buttons) handles.push_back(b.TargetHandle());
    return handles;
}
}  // namespace

void Menu::Reflect(engine::Reflector& r) {
    r.Ref("optionsButtonBF", optionsButtonBF.TargetHandle());
    r.Ref("ballsButton", ballsButton.TargetHandle());
    r.Ref("closeOptionsBF", closeOptionsBF.TargetHandle());
    r.Ref("closeBallsBF", closeBallsBF.TargetHandle());
    r.Ref("closeBuyerBF", closeBuyerBF.TargetHandle());
    r.Ref("continueBF", continueBF.TargetHandle());
    r.Ref("pluses", pluses);
    r.Ref("homeBFs", Handles(homeBFs));
    r.Ref("restartBFs", Handles(restartBFs));
    r.Ref("revives", Handles(revives));
    r.Ref("previousWorld", previousWorld.TargetHandle());
    r.Ref("nextWorld", nextWorld.TargetHandle());
    r.Ref("worldCost", worldCost);
    r.Field("mapBought", mapBought);
    r.Field("inWorldScreen", inWorldScreen);
    r.Field("shownMap", shownMap);
    r.Field("isStarted", isStarted);
    r.Field("isTouching", isTouching);
    r.Field("isMenuOpen", isMenuOpen);
    r.Field("sideShaded", sideShaded);
    // Counts shades that are really visible: one switched on under an inactive parent is left out.
    auto shown = [](const std::vector<ObjRef>& shades) {
        int n = 0;
        for (const ObjRef& o : shades) n += o && o->activeInHierarchy() ? 1 : 0;
        return n;
    };
    r.Field("cornerShadesShown", shown(cornerShades));
    r.Field("balanceShadesShown", shown(balanceShades));
    r.Field("worldShadesShown", shown(worldShades));
    // How many of the corner buttons (options, ball skins, the coin "+") take no press.
    int idle = 0;
    // A missing button adds nothing to the count, so 3 means that all three exist and refuse
    // clicks.
    for (const ScreenButton* b : {optionsButtonBF.Get(), ballsButton.Get(),
                                 pluses.empty() || !pluses[0] ? nullptr
                                                              : pluses[0]->gameObject()->GetComponentInChildren<ScreenButton>(true)})
        idle += b && !b->CanClick() ? 1 : 0;
    r.Field("idleCornerButtons", idle);
    r.Field("firstMapCheck", firstMapCheck);
    r.Field("buyButtonIn", buyButtonIn);
    r.Field("nextWorldAddition", nextWorldAddition);
    r.Field("shouldDisableObjects", shouldDisableObjects);
    r.Field("shouldGenerate", shouldGenerate);
    r.Field("transitionPending", transitionPending);
    r.Field("transitionTrigger", transitionTrigger);
    r.Field("screenshottingFrame", screenshottingFrame);
    r.Field("reviving", reviving);
    // The price the bar shows: the coin or gem label, or the ad's "Free" label for a world paid
    // with an ad (the coin label keeps the last price it showed while it is hidden).
    std::string price;
    if (worldCost && worldCost->activeInHierarchy()) {
        // The ad label is tested first. With the whole bar hidden the price stays empty, whatever
        // text the labels still hold.
        if (worldCostAd && worldCostAd->activeSelf()) {
            if (auto* t = worldCostAd->GetComponentInChildren<engine::Text>(true)) price = t->text;
        } else if (worldCostText && worldCostText->gameObject()->activeSelf()) {
            price = worldCostText->text;
        }
    }
    r.Field("worldCostText", price);
    // Shown: switched on and not scaled away by its animation.
    r.Field("worldNameShown", worldName && worldName->gameObject()->activeInHierarchy() &&
                                  worldName->transform()->localScale().x > 0.5f);
    // A scale of 0.5 splits shown from hidden, so a part still animating counts as shown once it
    // is past half its size: 0.6 is in, 0.4 is out.
    auto scaledIn = [](const engine::Animator* a) {
        return a && a->gameObject()->activeInHierarchy() && a->transform()->localScale().x > 0.5f;
    };
    r.Field("songNameShown", scaledIn(songName.Get()));
    r.Field("bottomBarShown", scaledIn(bottomBar.Get()));
    r.Field("countingIn", CountingIn());
    r.Field("pauseMenuShown", pauseMenu && pauseMenu->activeSelf());
    r.Field("songNameText", songNameText ? songNameText->text : std::string());
    r.Field("worldNameText", worldName && worldName->gameObject()->GetComponentInChildren<engine::Text>(true)
                                 ? worldName->gameObject()->GetComponentInChildren<engine::Text>(true)->text
                                 : std::string());
    r.Field("adText", adText && adText->activeSelf() && adText->GetComponentInChildren<engine::Text>(true)
                          ? adText->GetComponentInChildren<engine::Text>(true)->text
                          : std::string());
    // An unset animator, label or prompt gives false or an empty text here, so a dump can be taken
    // of a scene that has only some of them.
    r.Field("highscorePause", highscore ? highscore->GetBool("pause") : false);
    r.Field("postProcessOn", postProcessLayer && postProcessLayer->isActiveAndEnabled());
    r.Field("winningShown", winningStuff && winningStuff->gameObject()->activeSelf());
    r.Field("endButtonsShown", endButtons && endButtons->gameObject()->activeSelf());
    // Shown: switched on and not scaled away by its animation.
    r.Field("scoreShown", score && score->gameObject()->activeInHierarchy() && score->transform()->localScale().x > 0.5f);
    r.Field("tapToStartOn", tapToStart ? tapToStart.Get()->On() : false);
}

}  // namespace game
