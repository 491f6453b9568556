/*
 * Runs a rewarded ad as a small state machine that Tick moves from loading to loaded, showing and
 * closable. The other calls change state at once but only queue their events; Tick delivers them
 * to the callbacks. Loading needs Initialise first and stands still while an ad is showing.
 */
#include "platform/SimulatedAds.h"

#include "engine/core/Log.h"

#include <cassert>

namespace platform {

SimulatedAds::SimulatedAds(SimulatedAdsDef d) : def(d) {
    assert(def.loadDelaySeconds >= 0.0f && def.promotionSeconds >= 0.0f);
}

std::optional<AdsFill> SimulatedAds::ParseFill(std::string_view text) {
    if (text == "fill") return AdsFill::Fill;
    if (text == "nofill") return AdsFill::NoFill;
    if (text == "error") return AdsFill::Error;
    return std::nullopt;
}

void SimulatedAds::Initialise() {
    if (initialised) return;
    initialised = true;
    loadTimer = 0.0f;
    // Deliver looks at isInit first, so the event given here is not used.
    pending.push_back({.isInit = true, .event = RewardedAdEvent::Error, .error = {}});
}

void SimulatedAds::SetFill(AdsFill mode) {
    if (mode == def.fill) return;
    def.fill = mode;
    loaded = false;
    loadTimer = 0.0f;
}

void SimulatedAds::Queue(RewardedAdEvent event, AdsError error) {
    pending.push_back({.isInit = false, .event = event, .error = std::move(error)});
}

void SimulatedAds::ShowRewarded() {
    if (showing) {
        engine::Log::Info("Ads: show ignored, an ad is already showing");
        return;
    }
    if (!initialised) {
        Queue(RewardedAdEvent::Error, {ErrorNotInitialised, "Ads are not initialised"});
        return;
    }
    if (!loaded) {
        Queue(RewardedAdEvent::Error, {ErrorNoAdLoaded, "No rewarded ad is loaded"});
        return;
    }
    // The ad is used up even when showing it fails, so the next one has to load from zero.
    loaded = false;
    loadTimer = 0.0f;
    if (def.fill == AdsFill::Error) {
        Queue(RewardedAdEvent::Error, {ErrorShowFailed, "The rewarded ad failed to show"});
        return;
    }
    showing = true;
    counting = false;
    closeVisible = false;
    remaining = def.promotionSeconds;
    Queue(RewardedAdEvent::Opened);
}

void SimulatedAds::Close() {
    if (!showing) return;
    showing = false;
    counting = false;
    closeVisible = false;
    remaining = 0.0f;
    loadTimer = 0.0f;
    Queue(RewardedAdEvent::Closed);
}

void SimulatedAds::Tick(float dt) {
    assert(dt >= 0.0f);
    // With a delay of 1.5 and ticks of 0.5 the ad is loaded on the third tick.
    if (initialised && !showing && !loaded && def.fill != AdsFill::NoFill) {
        loadTimer += dt;
        if (loadTimer >= def.loadDelaySeconds) loaded = true;
    }
    // The ad stays up after the reward until Close; closeVisible stops a second reward.
    if (showing && counting && !closeVisible) {
        remaining -= dt;
        if (remaining <= 0.0f) {
            remaining = 0.0f;
            closeVisible = true;
            Queue(RewardedAdEvent::RewardEarned);
        }
    }
    // A callback may show, close or set callbacks; what it queues waits for the next Tick.
    std::vector<Pending> due;
    // Deliver runs over a local list, so a callback that queues events cannot invalidate the loop.
    due.swap(pending);
    for (const Pending& p : due) Deliver(p);
}

void SimulatedAds::Deliver(const Pending& p) {
    if (p.isInit) {
        engine::Log::Info("Ads: initialised");
        if (const InitCallback callback = initCallback) callback(true, {});
        return;
    }
    // An ad closed before this event arrives must not start its clock.
    if (p.event == RewardedAdEvent::Opened && showing) counting = true;
    // Counted before the callback, which therefore sees the new total.
    if (p.event == RewardedAdEvent::RewardEarned) ++rewardsEarned;
    if (p.error.message.empty())
        engine::Log::Info("Rewarded ad event: {} ({})", EventName(p.event), static_cast<int>(p.event));
    else
        engine::Log::Info("Rewarded ad event: {} ({}), error {}: {}", EventName(p.event), static_cast<int>(p.event),
                          p.error.code, p.error.message);
    // A copy is called, so the callback may replace itself while it runs.
    if (const RewardedCallback callback = rewardedCallback) callback(p.event, p.error);
}

}  // namespace platform
