/*
 * Turns the horizontal distances between neighbouring items into delays and fires one trigger per
 * item from a routine. ShowText and VanishText pick the trigger and the speed, stop the running
 * routine and start a new one, so two waves do not overlap. The routine reads timeMultiplier as it
 * goes, so both set it before starting it.
 */
#include "game/ui/SequenceAnimator.h"

#include "engine/core/GameObject.h"
#include <algorithm>

#include "engine/core/Reflect.h"
#include "engine/core/Time.h"

namespace game {

void SequenceAnimator::FillGaps() {
    gapsToNext.clear();
    for (size_t i = 0; i + 1 < animators.size(); ++i) {
        const engine::Animator* a = animators[i].Get();
        const engine::Animator* b = animators[i + 1].Get();
        // A dead handle on either side still pushes a zero, so gap i stays the one between items i
        // and i + 1.
        gapsToNext.push_back(a && b ? b->transform()->localPosition().x - a->transform()->localPosition().x : 0.0f);
    }
}

void SequenceAnimator::Start() {
    FillGaps();
    on = true;
}

void SequenceAnimator::ShowText() {
    if (!gameObject()->activeInHierarchy()) return;
    // A fitting list has one gap fewer than items; otherwise, as before the first Start, the gaps
    // are measured here. Start also sets on, so this path plays "Start" and not "Show".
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
    // Cleared before the active check, so even a vanish on an inactive object makes the next
    // ShowText hide the items and play "Show".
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

// The wave counts unscaled frame time, like the items' own animations: a pause right after the
// tap must not freeze half the prompt on screen. Every item whose delay has passed gets its
// trigger in that frame, so a slow frame rate does not stretch the wave to a frame per item.
engine::Routine SequenceAnimator::DoAnimation(std::string trigger, bool wait) {
    // This frame's wait keeps the first item's "Show" out of the frame that set its "Hide".
    if (wait) co_await engine::WaitFrame{};
    const int n = static_cast<int>(animators.size());
    if (n == 0) co_return;
    float due = 0.0f;
    float elapsed = 0.0f;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            const float gap = i - 1 < static_cast<int>(gapsToNext.size()) ? gapsToNext[static_cast<size_t>(i - 1)] : 0.0f;
            // A gap of 100 units adds 0.15 s when showing and 0.05 s when vanishing. A negative
            // gap counts as zero, so due never runs backwards.
            due += std::max(gap, 0.0f) * timeMultiplier;
        }
        while (elapsed + 1e-6f < due) {
            co_await engine::WaitFrame{};
            elapsed += engine::Time::unscaledDeltaTime;
        }
        SetTrigger(i, trigger);
    }
}

void SequenceAnimator::Reflect(engine::Reflector& r) {
    r.Field("on", on);
    r.Field("timeMultiplier", timeMultiplier);
    r.Field("gapsToNext", gapsToNext);
    r.Field("visibleItems", VisibleItems());
}

int SequenceAnimator::VisibleItems() const {
    int n = 0;
    for (const auto& h : animators)
        if (const engine::Animator* a = h.Get())
            if (a->gameObject()->activeInHierarchy() && a->transform()->localScale().x > 0.001f) ++n;
    return n;
}

}  // namespace game
