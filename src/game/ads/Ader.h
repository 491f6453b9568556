// The one gateway to rewarded videos: initialises the ad network with its consent flags, waits
// up to 4 s for an ad, shows it with the game frozen, and runs the requester's reward action.
#pragma once
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "platform/AdsSdk.h"
#include "game/core/RewardedAds.h"

namespace game {

class Ader : public engine::ComponentT<Ader>, public RewardedAds {
    BEATROLL_COMPONENT(Ader)
    static inline Ader* instance = nullptr;
    static constexpr float maxLoadingTime = 4.0f;

    float currLoadingTime = 0.0f;
    bool requestingAd = false;
    std::function<void()> onAdComplete;
    // The ad status message (the run screens' "Connecting..." / "No Internet Connection").
    std::function<void(const std::string& text, const std::string& trigger)> animateAdText;
    // The run screens' full-screen input blocker and status message objects.
    std::function<void(bool)> setBlocker;
    std::function<void()> hideAdText;

    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void Reflect(engine::Reflector& r) override;

    bool Published() const override { return instance == this; }
    void WatchRewardedAd(std::function<void()> onComplete) override;
    void ShowRewardVideo();
    void AdLoadingFailed();
    void ResetAdProperties(bool deactivateAdText = true);
    void AdCompletionSucceeded();
    void OnRewardedEvent(platform::RewardedAdEvent event, const platform::AdsError& error);

private:
    void WaitStep();
};

}  // namespace game
