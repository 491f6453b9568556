#include "game/core/Mess.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Perf.h"
#include "engine/core/Reflect.h"
#include "game/core/MusicShop.h"
#include "game/core/Menu.h"
#include "game/core/NoticeBoard.h"
#include "game/core/TimeHandler.h"
#include "game/core/TutorialHandler.h"
#include "game/core/Services.h"

namespace game {
namespace {
constexpr int defaultLayerMask = 1 << 0;  // the layer named "Default": terrain ray casts

// The path creator and road builder on the manager's copy of the path template.
template <class T>
T* OnPath(const Mess& mess) {
    return mess.path ? mess.path->GetComponent<T>() : nullptr;
}

// A balance as the store holds it, held to 0 … maxBalance; a value outside is named in a warning.
int StoredBalance(const platform::KeyValueStore& store, const char* key) {
    const int stored = store.GetInt(key, 0);
    const int held = std::clamp(stored, 0, Mess::maxBalance);
    if (held != stored)
        engine::Log::Warning("progress.json: \"{}\" is {}, outside 0 … {}; using {}", key, stored, Mess::maxBalance, held);
    return held;
}
}  // namespace

// ---- Start-up ---------------------------------------------------------------------------

void Mess::Start() {
    instance = this;
    terrainLayerMask = defaultLayerMask;
    auto& store = Services::Store();
    gems = StoredBalance(store, "gems");
    coins = StoredBalance(store, "coins");
    isPlaying = false;
    isPaused = false;
    currMap = store.GetInt("currMap", 0);
    if (currMap < 0 || currMap >= static_cast<int>(maps.size())) {
        // A stored world that no longer exists (the world list changed): start in world 0.
        if (!maps.empty())
            engine::Log::Info("currMap {} is not a world (there are {}); using world 0", currMap, maps.size());
        currMap = 0;
    }
    playTutorial = !store.HasKey("tutorialPlayed");
    revivingTime = reviveSeconds;
    if (const engine::GameObject* prefab = pathPrefab.Get()) {
        engine::Transform* parent = allSceneObjects ? allSceneObjects->transform() : nullptr;
        path = engine::Instantiate(prefab, parent);
    }
}

void Mess::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void Mess::StartMe() {
    const MusicShop* shop = MusicShop::Current();
    const int songs = shop ? shop->ItemCount() : 0;
    highscores = Zandor::inte(songs, "highscore");
    songsPlayed = Zandor::inte(songs, "songPlayed");
    // The run screens, vegetation, terrain, path creator, path follower, road builder,
    // placement and player start here in that order.
    if (Menu::instance) Menu::instance->StartMe();
    if (RunPart* v = vegetation.Live()) v->StartMe();
    if (RunTerrain* t = terrain.Get()) t->StartMe();
    if (auto* creator = OnPath<PathMaker>(*this)) creator->StartMe();
    if (RunPart* f = pathFollow.Live()) f->StartMe();
    if (auto* road = OnPath<RoadMaker>(*this)) road->StartMe();
    // Placement, ball and follow camera (the camera needs nothing of the beat clock's reset).
    if (RunPlacement* p = placing.Live()) p->StartMe();
    if (RunBall* b = ball.Live()) b->StartMe();
    if (RunPart* c = camera.Live()) c->StartMe();
    if (RunMusic* m = music.Live()) m->Clear();
    // Then the revive countdown.
    UpdateData();
}

void Mess::UpdateData() {
    if (currMap < 0 || currMap >= static_cast<int>(maps.size())) return;
    // The terrain's map generator and the vegetation take maps[currMap]'s records here.
    const Data& w = maps[static_cast<size_t>(currMap)];
    if (RunTerrain* t = terrain.Get()) t->TakeWorld(w);
    if (RunTerrain* t = terrain.Live()) t->InitializeTerrain();
    for (const auto& paint : worldPainters) paint(w.textureData);
}

void Mess::Generate(bool withScreenshot) {
    static const int generation = engine::Perf::Counter("generation", engine::Perf::Kind::Apart);
    engine::Perf::Scope scope(generation);
    // The terrain starts generating and the path creator lays the first road here.
    if (RunTerrain* t = terrain.Live()) t->StartGenerating();
    if (auto* creator = OnPath<PathMaker>(*this)) creator->CreatePath();
    if (withScreenshot) RequestEmulationScreenshot();
}

void Mess::RequestEmulationScreenshot() {
    // The still picture of the world behind the menus (screenshot service).
    if (Menu::instance) Menu::instance->RequestEmulationScreenshot();
}

// ---- Runs -------------------------------------------------------------------------------

void Mess::ClearForRestart() {
    static const int generation = engine::Perf::Counter("generation", engine::Perf::Kind::Apart);
    engine::Perf::Scope scope(generation);
    isPlaying = false;
    // A win left before its pop ended: the pop goes, its reward is still paid.
    if (WinPop* w = winPop.Live()) w->Cut();
    // Vegetation, terrain, path creator, path follower, placement, road, player and camera
    // reset here in that order.
    if (RunPart* v = vegetation.Live()) v->Clear();
    if (RunTerrain* t = terrain.Live()) t->Clear();
    if (auto* creator = OnPath<PathMaker>(*this)) creator->Clear();
    if (RunPart* f = pathFollow.Live()) f->Clear();
    if (RunPlacement* p = placing.Live()) p->Clear();
    if (auto* road = OnPath<RoadMaker>(*this)) road->Clear();
    if (RunBall* b = ball.Live()) b->Clear();
    if (RunPart* c = camera.Live()) c->Clear();
    if (TimeHandler::instance) TimeHandler::instance->Clear();
    if (RunMusic* m = music.Live()) m->Clear();
    if (ResettableMenu* o = options.Live()) o->Clear();
    if (SongMenu* s = songs.Live()) s->Clear();
    TutorialOut();
    runEnd = RunEnd::None;
}

void Mess::StartTutorial() {
    gems = AddToBalance(gems, tutorialGems);
    // Marked and saved at once, so an interrupted tutorial is neither offered nor paid again,
    // and its gems are kept.
    Services::Store().SetInt("tutorialPlayed", 1);
    Save();
    if (Menu* menu = Menu::instance)
        if (auto* tutorial = dynamic_cast<TutorialHandler*>(menu->tutorial.Get())) {
            tutorial->SetEnabled(true);
            tutorial->StartMe();
        }
}

void Mess::TutorialOut() {
    if (!playTutorial) return;
    playTutorial = false;
    Services::Store().SetInt("tutorialPlayed", 1);
    if (TutorialHandler::instance) TutorialHandler::instance->SetEnabled(false);
}

void Mess::LostGame(float timeForFade, bool showAdScreen) {
    if (showAdScreen) SendSongEvent("continue_impression");
    SendSongEvent("song_fail");
    isPlaying = false;
    if (RunMusic* m = music.Live()) m->PlayEnd(timeForFade);
    runEnd = showAdScreen ? RunEnd::LostOffer : RunEnd::Lost;
    // The end of a run is saved at once, so a crash later loses nothing of it.
    Save();
}

void Mess::ShowWinningScreen() {
    const int item = CurrItem();
    if (item >= 0 && item < static_cast<int>(songsEnded.values.size())) songsEnded.values[static_cast<size_t>(item)] = 1;
    isPlaying = false;
    runEnd = RunEnd::Won;
    // The celebration: the reward pop, the ball off the road (the obstacle nearest to it is
    // the one a continue removes), the fireworks.
    if (WinPop* w = winPop.Live()) w->Pop();
    if (RunBall* b = ball.Live()) {
        b->FreeFall();
        if (RunPlacement* p = placing.Live()) b->SetCriticalObstacle(p->NearestObject(b->BallPosition()));
    }
    if (WinFireworks* f = fireworks.Live()) f->DoMyThing();
    if (SongMenu* s = songs.Live()) s->SetTicks();
    Save();
}

void Mess::ChangeWorld(int i) {
    const int count = static_cast<int>(maps.size());
    if (count == 0) return;
    if (i == 1) currMap = currMap == count - 1 ? 0 : currMap + 1;
    else currMap = currMap > 0 ? currMap + i : count - 1;
    if (currMap < 0 || currMap >= count) currMap = ((currMap % count) + count) % count;  // larger steps wrap too
    Services::Store().SetInt("currMap", currMap);
    UpdateData();
}

void Mess::RequestPurchase(int cost, Currency currency, const std::function<void()>& apply) {
    // The payment and what it bought land in one save, made at once.
    if (currency == Currency::ad) {
        if (rewardedAd) rewardedAd([apply] {
                if (apply) apply();
                if (Mess* mess = Mess::instance) mess->Save();
            });
        return;
    }
    if (currency != Currency::coins && currency != Currency::gems) return;
    int& balance = currency == Currency::coins ? coins : gems;
    if (cost < 0 || balance < cost) return;
    balance -= cost;
    if (apply) apply();
    Save();
}

void Mess::RequestMapPurchase(int /*i*/) {
    if (currMap < 0 || currMap >= static_cast<int>(maps.size())) return;
    if (mapBought && mapBought(currMap)) return;
    const Data& w = maps[static_cast<size_t>(currMap)];
    // The world paid for is the one asked about, even when the player has moved on to another
    // while the dialog waited or the ad played.
    const int world = currMap;
    // The dialog keeps this past a scene change: it reaches the manager by handle.
    auto bought = [self = engine::Handle<Mess>(this), world] {
        Mess* m = self.Get();
        if (!m || !m->mapPurchased) return;
        const int shown = m->currMap;
        m->currMap = world;
        m->mapPurchased();
        m->currMap = shown;
    };
    if (purchaseDialog) purchaseDialog(w.cost, w.currency, std::move(bought), "Unlock Map?");
}

// ---- Progress ---------------------------------------------------------------------------

int Mess::CurrItem() {
    const MusicShop* shop = MusicShop::Current();
    return shop ? shop->CurrItem() : 0;
}

bool Mess::SongFirstPlay() {
    const int item = CurrItem();
    if (item >= 0 && item < static_cast<int>(songsPlayed.values.size()) && songsPlayed.Value(item) == 0)
        songsPlayed.values[static_cast<size_t>(item)] = 1;
    return false;
}

bool Mess::SongEnded(int i) { return songsEnded.Value(i) != 0; }

int Mess::HighscoreOfCurrLevel() { return highscores.Value(CurrItem()); }

void Mess::SetHighscoreOfCurrLevel(int value) {
    const int item = CurrItem();
    if (item >= 0 && item < static_cast<int>(highscores.values.size())) highscores.values[static_cast<size_t>(item)] = value;
}

void Mess::Save() {
    auto& store = Services::Store();
    store.SetInt("gems", gems);
    store.SetInt("coins", coins);
    highscores.Save();
    songsPlayed.Save();
    songsEnded.Save();
    // World purchases, the music and ball skin shops and the options screen save here.
    for (const auto& saver : extraSaves) saver();
    if (!store.Save())
        if (const int error = store.LastSaveError(); error != 0) NoticeBoard::Post(SaveProblemText(error));
}

std::string Mess::SaveProblemText(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT: return "Progress cannot be saved: disk full";
        case EROFS: return "Progress cannot be saved: the disk is read-only";
        case EACCES:
        case EPERM: return "Progress cannot be saved: the data folder may not be written";
        case ENOTDIR: return "Progress cannot be saved: the data folder is not a folder";
        default: break;
    }
    std::string why = std::strerror(error);
    if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    return "Progress cannot be saved: " + why;
}

int Mess::AddToBalance(int balance, int amount) {
    const long long sum = static_cast<long long>(balance) + amount;
    return static_cast<int>(std::clamp<long long>(sum, 0, maxBalance));
}

void Mess::OnApplicationPause(bool pause) {
    if (pause) Save();
}

void Mess::OnApplicationQuit() { Save(); }

// ---- Analytics --------------------------------------------------------------------------

std::vector<platform::AnalyticsParam> Mess::SongParams() {
    std::string clipName;
    // Every run event is sent while the manager is up.
    if (const Mess* mess = instance)
        if (const RunMusic* m = mess->music.Live()) clipName = m->MusicClipName();
    return {{"song_name", clipName}, {"level", static_cast<int64_t>(CurrItem())}};
}

void Mess::SendSongEvent(const std::string& name, std::vector<platform::AnalyticsParam> extra) {
    auto params = SongParams();
    for (auto& p : extra) params.push_back(std::move(p));
    Services::Analytics().LogEvent(name, std::move(params));
}

void Mess::Reflect(engine::Reflector& r) {
    r.Field("scale", scale);
    r.Field("isPlaying", isPlaying);
    r.Field("isPaused", isPaused);
    r.Field("currMap", currMap);
    r.Field("maps", static_cast<int>(maps.size()));
    r.Field("revivingTime", revivingTime);
    r.Field("playTutorial", playTutorial);
    r.Field("terrainLayerMask", terrainLayerMask);
    r.Field("coins", coins);
    r.Field("gems", gems);
    r.Field("highscores", highscores.values);
    r.Field("songsPlayed", songsPlayed.values);
    r.Field("songsEnded", songsEnded.values);
    r.Ref("allSceneObjects", allSceneObjects);
    r.Ref("path", path);
}

}  // namespace game
