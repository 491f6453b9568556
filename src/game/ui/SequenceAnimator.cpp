#include "game/ui/SequenceAnimator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"

namespace game {

void SequenceAnimator::FillGaps() {
    gapsToNext.clear();
    for (size_t i = 0; i + 1 < animators.size(); ++i) {
        const engine::Animator* a = animators[i].Get();
        const engine::Animator* b = animators[i + 1].Get();
        gapsToNext.push_back(a && b ? b->transform()->localPosition().x - a->transform()->localPosition().x : 0.0f);
    }
}

void SequenceAnimator::Start() {
    FillGaps();
    on = true;
}

void SequenceAnimator::ShowText() {
    if (!gameObject()->activeInHierarchy()) return;
    if (gapsToNext.size() + 1 != animators.size() && !animators.empty()) Start();
    timeMultiplier = showMultiplier;
    std::string trigger = "Start";
    if (!on) {
        on = true;
        for (int i = 0; i < static_cast<int>(animators.size()); ++i) SetTrigger(i, "Hide");
        trigger = "Show";
    }
    StopAllRoutines();
    StartRoutine(DoAnimation(trigger, true));
}

void SequenceAnimator::VanishText() {
    on = false;
    if (!gameObject()->activeInHierarchy()) return;
    timeMultiplier = vanishMultiplier;
    StopAllRoutines();
    StartRoutine(DoAnimation("Vanish", false));
}

void SequenceAnimator::SetTrigger(int i, const std::string& trigger) {
    if (i < 0 || i >= static_cast<int>(animators.size())) return;
    engine::Animator* a = animators[static_cast<size_t>(i)].Get();
    if (!a) return;
    if (!a->gameObject()->activeSelf()) a->gameObject()->SetActive(true);
    a->SetTrigger(trigger);
}

engine::Routine SequenceAnimator::DoAnimation(std::string trigger, bool wait) {
    if (wait) co_await engine::WaitFrame{};
    const int n = static_cast<int>(animators.size());
    if (n == 0) co_return;
    for (int i = 0; i < n - 1; ++i) {
        SetTrigger(i, trigger);
        const float gap = i < static_cast<int>(gapsToNext.size()) ? gapsToNext[static_cast<size_t>(i)] : 0.0f;
        co_await engine::WaitSeconds{gap * timeMultiplier};
    }
    SetTrigger(n - 1, trigger);
}

void SequenceAnimator::Reflect(engine::Reflector& r) {
    r.Field("on", on);
    r.Field("timeMultiplier", timeMultiplier);
    r.Field("gapsToNext", gapsToNext);
}

}  // namespace game
