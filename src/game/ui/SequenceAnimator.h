// Plays one animation trigger across a row of animated items as a wave (the letters of the
// tap-to-start prompt): each item starts after a delay proportional to its gap to the last.
#pragma once
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/core/ScreenWidgets.h"

namespace game {

class SequenceAnimator : public engine::ComponentT<SequenceAnimator>, public BlinkingText {
    BEATROLL_COMPONENT(SequenceAnimator)
    static constexpr float showMultiplier = 0.0015f;
    static constexpr float vanishMultiplier = 0.0005f;

    std::vector<engine::Handle<engine::Animator>> animators;
    std::vector<float> gapsToNext;
    float timeMultiplier = showMultiplier;
    bool on = false;

    void Start() override;
    void Reflect(engine::Reflector& r) override;

    void ShowText() override;
    void VanishText() override;
    bool On() const override { return on; }
    void SetTrigger(int i, const std::string& trigger);
    engine::Routine DoAnimation(std::string trigger, bool wait = false);
    // Items on screen: active and not scaled away.
    int VisibleItems() const;

private:
    void FillGaps();
};

}  // namespace game
