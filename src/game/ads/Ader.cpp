/*
 * Carries one ad request at a time from the tap to the reward. WatchRewardedAd stores the action
 * and raises `requestingAd`; WaitStep then runs each frame until an ad is loaded or the limit
 * passes. Showing the ad freezes the game, and the network's events come back through
 * OnRewardedEvent, which unfreezes it on close or error and runs the stored action on a reward.
 */
#include "game/ads/Ader.h"

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "game/core/Services.h"

namespace game {
namespace {

const char* EventName(platform::RewardedAdEvent e) {
    switch (e) {
        case platform::RewardedAdEvent::Error: return "error";
        case platform::RewardedAdEvent::Opened: return "opened";
        case platform::RewardedAdEvent::Closed: return "closed";
        case platform::RewardedAdEvent::RewardEarned: return "reward earned";
    }
    return "unknown";
}

}  // namespace

void Ader::Start() {
    instance = this;
    auto& ads = Services::Ads();
    // The consent flags are in place before Initialise starts the network.
    ads.SetGdprConsent(true);
    ads.SetCoppaUnderAge(false);
    ads.SetCcpaDoNotSell(false);
    ads.SetInitCallback([](bool, const platform::AdsError&) {});
    ads.Initialise();
    ads.SetRewardedCallback([](platform::RewardedAdEvent e, const platform::AdsError& error) {
        if (Ader* a = Ader::instance) a->OnRewardedEvent(e, error);
    });
}

void Ader::OnDestroy() {
    // The network's callback finds no instance from now on (services may already be gone).
    if (instance == this) instance = nullptr;
}

void Ader::Update() {
    // The simulated network loads and plays on unscaled time, so it runs while the game is frozen.
    Services::Ads().Tick(engine::Time::unscaledDeltaTime);
    WaitStep();
}

void Ader::WatchRewardedAd(std::function<void()> onComplete) {
    // A request made while another waits is dropped with its action, so the first requester keeps
    // its reward.
    if (requestingAd) return;
    onAdComplete = std::move(onComplete);
    if (animateAdText) animateAdText("Connecting...", "Connecting");
    if (setBlocker) setBlocker(true);
    currLoadingTime = 0.0f;
    requestingAd = true;
    // An ad that is already loaded is shown within this call.
    WaitStep();
}

void Ader::WaitStep() {
    if (!requestingAd || currLoadingTime > maxLoadingTime) return;
    currLoadingTime += engine::Time::deltaTime;
    // Loading is checked before the limit, so an ad that is ready on the very step that passes 4 s
    // is still shown.
    if (Services::Ads().IsRewardedLoaded()) ShowRewardVideo();
    else if (currLoadingTime > maxLoadingTime) AdLoadingFailed();
}

void Ader::ShowRewardVideo() {
    // From here only a Closed or Error event sets the time scale back, through ResetAdProperties.
    engine::Time::timeScale = 0.0f;
    requestingAd = false;
    Services::Ads().ShowRewarded();
}

void Ader::AdLoadingFailed() {
    // Passing false leaves the status text up, because the next line shows the failure message in
    // it.
    ResetAdProperties(false);
    if (animateAdText) animateAdText("No Internet Connection", "Pop");
}

void Ader::ResetAdProperties(bool deactivateAdText) {
    engine::Time::timeScale = 1.0f;
    requestingAd = false;
    if (setBlocker) setBlocker(false);
    if (deactivateAdText && hideAdText) hideAdText();
}

void Ader::AdCompletionSucceeded() {
    if (onAdComplete) onAdComplete();
}

void Ader::OnRewardedEvent(platform::RewardedAdEvent e, const platform::AdsError& error) {
    engine::Log::Info("rewarded ad event: {} {}", EventName(e), error.message);
    switch (e) {
        case platform::RewardedAdEvent::Opened: break;
        // The stored action is left alone here, so a reward reported after the close still runs
        // it.
        case platform::RewardedAdEvent::Closed: ResetAdProperties(true); break;
        case platform::RewardedAdEvent::RewardEarned: {
            // One reward per request: a copy runs, so an action that asks for another ad keeps it.
            auto action = std::move(onAdComplete);
            // A moved-from std::function has an unspecified state, so it is emptied explicitly
            // before the action runs.
            onAdComplete = nullptr;
            if (action) action();
            break;
        }
        case platform::RewardedAdEvent::Error:
            engine::Log::Info("rewarded ad error {}: {}", error.code, error.message);
            AdLoadingFailed();
            break;
    }
}

void Ader::Reflect(engine::Reflector& r) {
    r.Field("maxLoadingTime", maxLoadingTime);
    r.Field("currLoadingTime", currLoadingTime);
    r.Field("requestingAd", requestingAd);
}

}  // namespace game
