#include "game/scene/ProgressHud.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/app/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Shadow.h"
#include "game/audio/AudioHandler.h"
#include "game/ui/Disabler.h"
#include "game/ui/UiBuild.h"

namespace game {
namespace {

using engine::RectTransform;
using engine::UiSprite;

// Where the bar stands when shown (its "In" and "Out" slide it from and to just above this).
constexpr float barY = -330.0f;
constexpr glm::vec2 barSize{420.0f, 40.0f};
constexpr float barInset = 7.0f;
constexpr glm::vec4 track{0.1f, 0.12f, 0.25f, 0.35f};
constexpr glm::vec4 fill{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 labelColour{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 speedColour{1.0f, 0.62f, 0.12f, 1.0f};
constexpr glm::vec4 shade{0.1f, 0.12f, 0.25f, 0.7f};

void SoftShadow(engine::GameObject* go) {
    auto* s = go->AddComponent<engine::Shadow>();
    s->effectColor = shade;
    s->effectDistance = {0.0f, -5.0f};
    s->blur = 8.0f;
}

}  // namespace

std::shared_ptr<const engine::AnimatorController> ProgressHud::LoadAnimation() {
    const std::string& dir = engine::Application::Options().assetsDir;
    if (dir.empty()) return nullptr;
    std::string error;
    auto controller = engine::AnimatorController::Load(dir + "/ui/progress.json", error);
    if (!controller) engine::Log::Info("{}", error);
    return controller;
}

void ProgressHud::Build(AudioHandler& audio, std::shared_ptr<const engine::AnimatorController> animation) {
    engine::GameObject* canvas = engine::GameObject::CreateWith<RectTransform>("ProgressHud");
    canvas->AddComponent<engine::Canvas>()->sortingOrder = 5;

    // The whole bar: the track with the filler on it; the notched phones scale this object.
    RectTransform* bar = UiBuild::Rect("ProgressBar", canvas->transform(), {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, barY}, barSize);
    UiBuild::Img(bar, UiSprite::Panel(barSize.y * 0.5f), track);
    RectTransform* filler = UiBuild::Rect("Fill", bar, {0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-2.0f * barInset, -2.0f * barInset});
    engine::Image* fillImage = UiBuild::Img(filler, UiSprite::Panel((barSize.y - 2.0f * barInset) * 0.5f), fill);
    fillImage->fillAmount = 0.0f;
    if (animation) {
        Disabler::RegisterEvents();
        auto* anim = bar->gameObject()->AddComponent<engine::Animator>();
        anim->controller = std::move(animation);
        anim->updateMode = engine::AnimatorUpdateMode::UnscaledTime;
        bar->gameObject()->AddComponent<Disabler>();
    }

    // The endless-mode label under the bar; the speed text sits on it and moves down under
    // the label on a song's first speed-up, or takes its place, larger, once the label hides.
    RectTransform* label = UiBuild::Rect("EndlessMode", bar, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, -90.0f}, {700.0f, 90.0f});
    UiBuild::Txt(label, "ENDLESS MODE", 64.0f, labelColour);
    SoftShadow(label->gameObject());
    RectTransform* speed = UiBuild::Rect("Speed", label, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {600.0f, 90.0f});
    engine::Text* speedText = UiBuild::Txt(speed, "", 72.0f, speedColour);
    SoftShadow(speed->gameObject());
    label->gameObject()->SetActive(false);
    bar->gameObject()->SetActive(false);  // a run brings it in

    audio.progressFiller = fillImage;
    audio.endlessModeText = label->gameObject();
    audio.acceleratorText = speedText;
}

}  // namespace game
