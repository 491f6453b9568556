/*
 * Runs the start-up screen as one coroutine that leads from the first frame to the loaded game
 * scene. Register describes the loader scene and hands the component its bar, status line and two
 * callbacks. The coroutine first polls the optional preparation once a frame, then starts the
 * asynchronous scene load and polls that, with both writing to the same bar and line. When the
 * load is done, the loader destroys its own object.
 */
#include "game/core/Load.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"

namespace game {

void Load::Start() {
    // The coroutine must outlive the scene change to see the load finish, so the object is kept
    // across it and destroyed by hand at the end.
    engine::SceneManager::DontDestroyOnLoad(gameObject());
    engine::Log::Info("{}", engine::SceneManager::ActiveName());
    StartRoutine(LoadMeBitch());
}

engine::Routine Load::LoadMeBitch() {
    // With a preparation the load gets the last fifth of the bar: at half its progress the fill is
    // 0.8 + 0.2 * 0.5 = 0.9. Without one the share is 0 and the load fills the whole bar.
    const float share = prepare ? prepareShare : 0.0f;
    auto show = [this](float fill, const std::string& line) {
        if (engine::Image* bar = barFiller.Get()) bar->fillAmount = std::max(fill, startFill);
        status = line;
        if (engine::Text* text = statusLine.Get()) text->text = line;
    };
    if (prepare) {
        std::string line;
        // p goes back to 0 before each poll, so a callback that leaves it unset shows no progress;
        // line keeps its last text instead.
        for (float p = 0.0f; !prepare(p, line); p = 0.0f) {
            show(share * std::clamp(p, 0.0f, 1.0f), line);
            co_await engine::WaitFrame{};
        }
    }
    asyncLoad = engine::SceneManager::LoadSceneAsync(sceneName);
    // Without a load to follow, the routine ends here and the loader stays on screen.
    if (!asyncLoad) {
        engine::Log::Info("no scene named {} to load", sceneName);
        co_return;
    }
    asyncLoad->activated = loaded;
    while (true) {
        if (asyncLoad->isDone) {
            asyncLoad.reset();
            engine::Destroy(gameObject());
            co_return;
        }
        show(share + (1.0f - share) * asyncLoad->progress, "Building the world");
        co_await engine::WaitFrame{};
    }
}

void Load::Reflect(engine::Reflector& r) {
    r.Field("sceneName", sceneName);
    // Reads 1 whenever no load is held, which includes the preparation phase.
    r.Field("progress", asyncLoad ? asyncLoad->progress : 1.0f);
    r.Field("status", status);
}

void Load::Register(Prepare prepare, std::function<void()> loaded) {
    if (engine::SceneManager::Has(loaderSceneName)) return;
    // The callbacks are captured by value because the builder and its step can run after Register
    // has returned.
    engine::SceneManager::Register(loaderSceneName, [prepare, loaded](engine::SceneBuild& build) {
        build.AddStep(1.0f, [prepare, loaded] {
            using engine::RectTransform;
            auto rect = [](const char* name, engine::Transform* parent, glm::vec2 aMin, glm::vec2 aMax, glm::vec2 pos, glm::vec2 size) {
                auto* rt = static_cast<RectTransform*>(engine::GameObject::CreateWith<RectTransform>(name, parent)->transform());
                rt->SetAnchors(aMin, aMax);
                rt->SetSizeDelta(size);
                rt->SetAnchoredPosition(pos);
                return rt;
            };
            engine::GameObject* root = engine::GameObject::CreateWith<RectTransform>("Loader");
            root->AddComponent<engine::Canvas>();
            auto* bg = rect("Background", root->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0})->gameObject()->AddComponent<engine::Image>();
            bg->color = {0.45f, 0.68f, 0.96f, 1.0f};
            auto* title = rect("Title", root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 200}, {900, 200})->gameObject()->AddComponent<engine::Text>();
            title->text = "Beatroll";
            title->fontSize = 160.0f;
            RectTransform* track = rect("Bar", root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {700, 56});
            auto* trackImg = track->gameObject()->AddComponent<engine::Image>();
            trackImg->sprite = engine::UiSprite::Panel(28.0f);
            trackImg->color = {1.0f, 1.0f, 1.0f, 0.35f};
            track->gameObject()->AddComponent<engine::Shadow>();
            auto* fill = rect("Fill", track, {0, 0}, {1, 1}, {0, 0}, {0, 0})->gameObject()->AddComponent<engine::Image>();
            fill->sprite = engine::UiSprite::Panel(28.0f);
            fill->fillAmount = startFill;
            auto* line = rect("Status", root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -150}, {900, 80})->gameObject()->AddComponent<engine::Text>();
            line->fontSize = 48.0f;
            auto* load = root->AddComponent<Load>();
            load->barFiller = fill;
            load->statusLine = line;
            load->prepare = prepare;
            load->loaded = loaded;
        });
    });
}

}  // namespace game
