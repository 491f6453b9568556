// The revive offer after a loss: a seconds countdown with a button that asks for a rewarded
// ad; the ad's reward opens the revive panel, running out brings in the end buttons.
#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/ui/Text.h"
#include "game/ui/ButtonField.h"
#include "game/core/ReviveOffer.h"

namespace game {

class AdCountdown : public engine::ComponentT<AdCountdown>, public ReviveOffer {
    BEATROLL_COMPONENT(AdCountdown)
    static inline AdCountdown* instance = nullptr;

    engine::Handle<engine::Text> text;
    engine::Handle<ButtonField> bf;
    engine::Handle<engine::Animator> anim;
    float time = -1.0f;

    int ExecutionOrder() const override { return -70; }  // started by the manager from the music selection
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    void StartMe() override;
    void StartCountdown(float t) override;
    float Time() const override { return time; }
    void SetTime(float t) override { time = t; }
    engine::Animator* Anim() const override { return anim.Get(); }
    void PlayAd(int i);
    void OnCompleteVideoAds();

private:
    void Step();
};

}  // namespace game
