#include "game/scene/MenusScene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "game/core/Menu.h"
#include "game/core/Mess.h"
#include "game/menus/AudioCalibration.h"
#include "game/menus/BallsBuyersMover.h"
#include "game/menus/BallsMenu.h"
#include "game/menus/MusicSelection.h"
#include "game/menus/OptionsMenu.h"
#include "game/menus/YouSure.h"
#include "game/scene/ServiceSetup.h"
#include "game/scene/SongList.h"
#include "game/ui/KeepInMenu.h"
#include "game/ui/KeyControl.h"
#include "game/ui/MainMenu.h"
#include "game/ui/TapArea.h"
#include "game/ui/TopCover.h"

// The menus' ties to the game manager (saving, payment hooks), apart from the UI building
// because the manager's headers and the UI's image header cannot meet in one file.
namespace game {
namespace {

// Until the ads gateway joins the scene, a rewarded ad for a purchase plays on the simulated network.
void RewardedAdFallback(Mess& mess) {
    if (mess.rewardedAd) return;
    mess.rewardedAd = [](std::function<void()> apply) {
        auto& ads = Services::Ads();
        if (!ads.Initialised()) ads.Initialise();
        if (!ads.IsRewardedLoaded()) {
            engine::Log::Info("rewarded ad not loaded");
            return;
        }
        ads.SetRewardedCallback([apply](platform::RewardedAdEvent e, const platform::AdsError&) {
            engine::Log::Info("rewarded ad event {}", platform::AdsSdk::EventName(e));
            if (e == platform::RewardedAdEvent::RewardEarned && apply) apply();
        });
        ads.ShowRewarded();
    };
}

// The run screens and the menus reach each other through these hooks.
void LinkScreens() {
    Menu::openWorldWithoutMenus = false;
    Menu::countInOn = [] { return !OptionsMenu::instance || OptionsMenu::instance->countIn; };
    // The arrows move through the song list while it is on screen and nothing covers it.
    auto listLive = [] {
        const MusicSelection* s = MusicSelection::instance;
        if (!s || !s->canSelect || !s->gameObject()->activeInHierarchy() || s->bfsForStartingGame.empty()) return false;
        ButtonField* play = s->bfsForStartingGame[0].Get();
        return play && KeyControl::Reachable(play) && !(Menu::instance && Menu::instance->isMenuOpen);
    };
    KeyControl::listStep = [listLive](int dir) {
        if (listLive()) MusicSelection::instance->StepKeyFocus(dir);
    };
    KeyControl::listPick = [listLive] { return listLive() && MusicSelection::instance->PickKeyFocus(); };
    // The calibration takes Space as its own tap.
    KeyControl::fingerWanted = [] {
        const AudioCalibration* c = AudioCalibration::instance;
        return Mess::instance && Mess::instance->playTutorial && TapArea::Live() && !(c && c->gameObject()->activeInHierarchy());
    };
    // On the world screen the key is the tap band's press and release itself, so no second
    // finger stands in the way of the one that steers.
    KeyControl::tapDown = [] {
        Menu* m = Menu::instance;
        if (!m || !m->inWorldScreen || (Mess::instance && Mess::instance->playTutorial)) return false;
        m->Tapped();
        return true;
    };
    KeyControl::tapUp = [] {
        if (Menu* m = Menu::instance) m->Released();
    };
    Menu::musicSelectionIn = [] {
        if (MusicSelection* s = MusicSelection::instance) s->In();
    };
    Menu::musicSelectionOff = [] {
        if (MusicSelection* s = MusicSelection::instance) s->gameObject()->SetActive(false);
    };
    Menu::setLineUsualParent = [] {
        if (MusicSelection* s = MusicSelection::instance) s->SetLineUsualParent();
    };
    // The panels' close buttons are the screens' closeBallsBF, closeBuyerBF and closeOptionsBF.
    Menu::menusLinks = [](Menu& m) {
        const MenusScene::CloseButtons& close = MenusScene::closeButtons;
        if (!m.closeBallsBF) m.closeBallsBF = close.balls;
        if (!m.closeBuyerBF) m.closeBuyerBF = close.buyers;
        if (!m.closeOptionsBF) m.closeOptionsBF = close.options;
    };
    // Panel positions: 0 home, 1 ball skins, 2 options, 3 coin packs.
    Menu::moveMenus = [](int pos) {
        if (OptionsMenu* o = OptionsMenu::instance) o->gameObject()->SetActive(pos == 2);
        // The song screen slides aside while a shop or the options are open and back after.
        if (MainMenu* m = MainMenu::instance) m->Move(pos);
        if (KeepInMenu* k = KeepInMenu::instance) k->Move(pos);
        if (pos == 2) return;
        if (BallsBuyersMover* m = BallsBuyersMover::instance) m->Move(pos);
    };
}

}  // namespace

void MenusScene::Build() {
    // The scene's stand-in song list gives way to the song screen, which takes its songs.
    std::vector<Song> songs;
    Mess* mess = nullptr;
    if (engine::Scene* scene = engine::SceneManager::CreationTarget()) {
        for (const auto& go : scene->Objects()) {
            if (auto* list = go->GetComponent<SongList>()) {
                songs = list->songs;
                engine::Destroy(list);
            }
            if (auto* m = go->GetComponent<Mess>()) mess = m;
        }
    }
    engine::GameObject* canvas = BuildWith(std::move(songs));
    LinkScreens();
    // The top cover's rings wait while the tutorial is pending.
    std::vector<TopCover*> covers;
    canvas->GetComponentsInChildren(covers, true);
    for (TopCover* c : covers) c->playTutorial = [] { return Mess::instance && Mess::instance->playTutorial; };
    if (!mess) return;
    RewardedAdFallback(*mess);
    mess->extraSaves.push_back([] {
        if (MusicSelection::instance) MusicSelection::instance->Save();
        if (BallsMenu::instance) BallsMenu::instance->Save();
        if (OptionsMenu::instance) OptionsMenu::instance->Save();
    });
    if (!mess->purchaseDialog)
        mess->purchaseDialog = [](int cost, Currency currency, std::function<void()> apply, std::string question) {
            if (YouSure::instance) YouSure::instance->RequestScreen(cost, currency, std::move(apply), question);
        };
}

}  // namespace game
