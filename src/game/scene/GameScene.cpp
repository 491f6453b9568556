#include "game/scene/GameScene.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/audio/AudioMixerGroup.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Shadow.h"
#include "game/audio/AudioHandler.h"
#include "game/audio/ProgressKeyMove.h"
#include "game/audio/SoundSynth.h"
#include "game/audio/Soundtrack.h"
#include "game/core/Menu.h"
#include "game/core/Mess.h"
#include "game/core/TimeHandler.h"
#include "game/scene/GameplayScene.h"
#include "game/scene/ProgressHud.h"
#include "game/scene/ScreensScene.h"
#include "game/scene/MenusScene.h"
#include "game/scene/ServiceSetup.h"
#include "game/scene/SongList.h"
#include "game/scene/SongPreparation.h"
#include "game/menus/MusicSelection.h"
#include "game/core/MusicShop.h"
#include "game/core/SongReadiness.h"
#include "game/scene/TrackScene.h"
#include "game/scene/WorldScene.h"
#include "game/ui/NoticeBanner.h"
#include "game/ui/UiBuild.h"
#include "game/scene/FindInScene.h"
#include "game/menus/OptionsMenu.h"
#include "game/ui/Fireworks.h"
#include "game/ui/WinningTwo.h"

namespace game {
namespace {

std::vector<Song>& Songs() {
    static std::vector<Song> songs;
    return songs;
}

// The soundtrack, rendering in the background until every song and effect is made.
std::unique_ptr<Soundtrack>& Pending() {
    static std::unique_ptr<Soundtrack> soundtrack;
    return soundtrack;
}

// The rendered effect sounds by name; a missing one falls back to the synthesiser.
std::map<std::string, std::shared_ptr<engine::AudioClip>>& Effects() {
    static std::map<std::string, std::shared_ptr<engine::AudioClip>> effects;
    return effects;
}

std::shared_ptr<engine::AudioClip> Effect(const char* name, std::shared_ptr<engine::AudioClip> (*fallback)()) {
    auto it = Effects().find(name);
    return it != Effects().end() && it->second ? it->second : fallback();
}

// Whether the song list is taken from the soundtrack yet, and what it still makes (indices
// into Songs()).
bool& Listed() {
    static bool listed = false;
    return listed;
}
std::vector<Soundtrack::Result::Later>& Later() {
    static std::vector<Soundtrack::Result::Later> later;
    return later;
}

// A song or effect made in the background joins the song list, the current song's music and
// the effect sounds.
void TakeMade(const Soundtrack::Result::Later& made, std::shared_ptr<engine::AudioClip> clip) {
    if (!clip) return;
    AudioHandler* audio = AudioHandler::instance;
    if (made.song < 0) {
        Effects()[made.effect] = clip;
        if (audio) audio->UseEffect(made.effect, clip);
        return;
    }
    const size_t i = static_cast<size_t>(made.song);
    if (i < Songs().size()) Songs()[i].song = clip;
    if (MusicSelection* ms = MusicSelection::instance; ms && i < ms->allSongs.size()) ms->allSongs[i].song = clip;
    // The current song cannot have started without its music, so nothing plays yet.
    const MusicShop* shop = MusicShop::Current();
    if (audio && shop && shop->CurrItem() == made.song)
        if (engine::AudioSource* music = audio->musicSource.Get()) music->SetClip(clip);
}

// An import analysed in the background takes its place in the song list, or its entry goes.
void TakeImported(const Soundtrack::Result::Later& made, const Song* song) {
    const size_t i = static_cast<size_t>(made.song);
    if (song && i < Songs().size()) Songs()[i] = *song;
    MusicSelection* ms = MusicSelection::instance;
    if (!ms) return;
    if (song) ms->JoinSong(made.song, *song);
    else ms->DropSong(made.song);
}

// The notices' pill near the top of the screen, on a canvas over the menus and run screens
// (order 10) and under the ad's promotion (order 100), taking no presses.
void BuildNoticeBanner() {
    engine::GameObject* canvas = engine::GameObject::CreateWith<engine::RectTransform>("NoticeCanvas");
    canvas->AddComponent<engine::Canvas>()->sortingOrder = 90;
    engine::RectTransform* pill = UiBuild::Rect("NoticePill", canvas->transform(), {0.5f, 1.0f}, {0.5f, 1.0f},
                                                {0.0f, -250.0f}, {1000.0f, 130.0f});
    UiBuild::Img(pill, engine::UiSprite::Panel(65.0f), glm::vec4(1.0f));
    pill->gameObject()->AddComponent<engine::Shadow>()->blur = 14.0f;
    engine::RectTransform* label = UiBuild::Rect("Text", pill, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-80.0f, -20.0f});
    engine::Text* text = UiBuild::Txt(label, "", 38.0f, UiBuild::ink);
    text->wordWrap = true;
    text->vertical = engine::VerticalAlign::Middle;
    auto* banner = canvas->AddComponent<NoticeBanner>();
    banner->pill = pill->gameObject();
    banner->text = text;
}

}  // namespace

int GameScene::LoadAssets(const engine::AppOptions& options) {
    std::string error;
    // An optional songs.json in the assets lists extra songs ahead of the soundtrack (the
    // short click tracks of the automated runs); the shipped game has none.
    const std::string path = (std::filesystem::path(options.assetsDir) / "songs.json").string();
    std::vector<Song> listed;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        auto songs = SongCatalogue::Load(path, options.assetsDir, error);
        if (!songs) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        listed = std::move(*songs);
    }
    Songs() = std::move(listed);
    // A start in another scene (the UI gallery) needs no songs and renders nothing.
    if (!options.scene.empty() && options.scene != "game") return WorldScene::LoadAssets(options);
    // The soundtrack renders on worker threads; the loader waits only for the imports the cache
    // holds, and the current song (the tutorial's on a first launch) is made first, right after
    // the effects. New or changed imports are analysed after, holding their place in the list.
    const int current = Services::Store().GetInt("music", 0) - static_cast<int>(Songs().size());
    MenusScene::musicFolder = (std::filesystem::path(options.dataDir) / "music").string();
    Listed() = false;
    Later().clear();
    auto soundtrack = Soundtrack::Begin(options.assetsDir, options.dataDir, error, 0, current);
    if (!soundtrack) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    Pending() = std::move(soundtrack);
    if (int code = WorldScene::LoadAssets(options); code != 0) return code;
    return 0;
}

float GameScene::SongsProgress() { return Pending() ? Pending()->Progress() : 1.0f; }

std::string GameScene::SongsStatus() {
    if (!Pending() || Pending()->ImportsDone()) return std::string();
    return "Preparing your music";
}

bool GameScene::SongsReady() {
    // A frame of the loader waits a little for the workers rather than spinning beside them
    // (a headless frame is not paced).
    if (Pending() && !Listed() && !Pending()->ImportsDone()) Pending()->WaitDone(std::chrono::milliseconds(8));
    if (Pending() && !Listed() && Pending()->ImportsDone()) FinishSongs();
    return !Pending() || Listed();
}

void GameScene::StopSongs() {
    if (!Pending()) return;
    if (SongPreparation* p = SongPreparation::instance) p->soundtrack = nullptr;
    Pending()->Cancel();
    Pending().reset();
}

void GameScene::FinishSongs() {
    if (!Pending() || Listed()) return;
    Soundtrack::Result result = Pending()->List();
    Listed() = true;
    const int offset = static_cast<int>(Songs().size());
    for (Soundtrack::Result::Later& l : result.later) {
        if (l.song >= 0) l.song += offset;
        Later().push_back(std::move(l));
    }
    for (Song& s : result.songs) Songs().push_back(std::move(s));
    Effects() = std::move(result.effects);
    engine::Log::Info("soundtrack: {} rendered or checked, {} from the cache, {} in memory, {} songs", result.rendered,
                      result.reused, result.inMemory, Songs().size());
    // The per-song progress keys follow the song count; move them before anything reads them.
    ProgressKeyMove::Apply(Services::Store(), static_cast<int>(Songs().size()));
}

void GameScene::SetSongs(std::vector<Song> songs) { Songs() = std::move(songs); }

void GameScene::Build(engine::SceneBuild& build) {
    build.AddStep(1.0f, BuildObjects);
    ScreensScene::Build(build);
}

void GameScene::BuildObjects() {
    using engine::GameObject;
    // Started without the loader (a --scene run): wait here for the soundtrack.
    FinishSongs();
    GameObject* world = GameObject::Create("AllSceneObjects");

    auto* mess = GameObject::Create("GameManager")->AddComponent<Mess>();
    mess->allSceneObjects = world;
    WorldScene::Build(*mess);
    TrackScene::Build(*mess);

    auto* time = GameObject::Create("TimeHandler")->AddComponent<TimeHandler>();

    GameObject* audioObject = GameObject::Create("AudioHandler");
    auto* music = GameObject::Create("Music", audioObject->transform())->AddComponent<engine::AudioSource>();
    music->playOnAwake = false;
    music->SetClockReference(true);  // the game's clock follows the heard music
    auto* audio = audioObject->AddComponent<AudioHandler>();
    time->music = audio;
    mess->music = audio;
    audio->musicSource = music;
    audio->mixer = engine::AudioMixerGroup::Create("Music");
    audio->clickSound = Effect("click", SoundSynth::Click);
    audio->coinSound = Effect("coin", SoundSynth::Coin);
    audio->gemSound = Effect("gem", SoundSynth::Gem);
    audio->dieSound = Effect("die", SoundSynth::Die);
    audio->fireworkSound = Effect("firework", SoundSynth::Firework);
    audio->treasureSound = Effect("treasure", SoundSynth::Treasure);
    // The volumes as the options screen keeps them.
    auto& store = Services::Store();
    audio->musicSliderValue = store.GetFloat("musicVolume", AudioHandler::defaultMusicVolume);
    audio->SetSoundVolumes(store.GetFloat("soundVolume", AudioHandler::defaultSoundVolume));

    auto* shop = GameObject::Create("MusicSelection")->AddComponent<SongList>();
    shop->songs = Songs();

    // What still renders joins the game as it is made.
    auto* preparation = GameObject::Create("SongPreparation")->AddComponent<SongPreparation>();
    preparation->soundtrack = Pending().get();
    preparation->later = Later();
    preparation->songCount = static_cast<int>(Songs().size());
    preparation->headless = engine::Application::Options().headless;
    preparation->apply = TakeMade;
    preparation->applyImport = TakeImported;
    preparation->Prime();

    // The obstacles, coins and gems, the ball, the follow camera and the HUD (on the track).
    GameplayScene::BuildObjects();
    ProgressHud::Build(*audio, ProgressHud::LoadAnimation());
    MenusScene::Build();
    // The win's pop and fireworks (on the HUD) and the menus a reset clears.
    mess->winPop = FindInScene<WinningTwo>();
    mess->fireworks = FindInScene<Fireworks>();
    mess->options = FindInScene<OptionsMenu>();
    mess->songs = FindInScene<MusicSelection>();
    BuildNoticeBanner();
}

std::string GameScene::Screen() {
    const Mess* mess = Mess::instance;
    if (!mess) return "home";
    if (mess->isPaused) return "paused";
    if (!mess->isPlaying) {
        switch (mess->runEnd) {
            case Mess::RunEnd::Won: return "won";
            case Mess::RunEnd::LostOffer: return "lost_offer";
            case Mess::RunEnd::Lost: return "lost";
            case Mess::RunEnd::None: break;
        }
    }
    if (mess->isPlaying) return "running";
    return "home";
}

bool GameScene::StartRun(std::string& why) {
    Mess* mess = Mess::instance;
    AudioHandler* audio = AudioHandler::instance;
    if (!mess || !audio) {
        why = "the game scene is not running";
        return false;
    }
    if (mess->isPlaying || mess->runEnd != Mess::RunEnd::None) {
        why = "a run was already started (screen " + Screen() + ")";
        return false;
    }
    if (const MusicShop* shop = MusicShop::Current(); shop && !SongReadiness::Ready(shop->CurrItem())) {
        why = "the song is still being prepared";
        return false;
    }
    // The run screens start the run as a tap would, when they are in the scene.
    if (Menu* menu = Menu::instance) {
        menu->StartGame();
        return true;
    }
    mess->isPlaying = true;
    audio->PlayStart();
    Mess::SendSongEvent("song_start");
    mess->SongFirstPlay();
    for (engine::Component* c : TrackScene::ComponentsToEnable()) c->SetEnabled(true);
    GameplayScene::StartRun();
    return true;
}

}  // namespace game
