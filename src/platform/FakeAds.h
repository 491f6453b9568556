// The ad network test double: records what the game asked for and lets a test decide
// when an ad is loaded and which events arrive, delivered at once on the test's call.
#pragma once
#include "platform/AdsSdk.h"

#include <optional>

namespace platform {

class FakeAds : public AdsSdk {
public:
    void SetGdprConsent(bool consent) override { gdprConsent = consent; }
    void SetCoppaUnderAge(bool underAge) override { coppaUnderAge = underAge; }
    void SetCcpaDoNotSell(bool doNotSell) override { ccpaDoNotSell = doNotSell; }
    void SetInitCallback(InitCallback callback) override { initCallback = std::move(callback); }
    void Initialise() override { ++initialiseCount; }
    void SetRewardedCallback(RewardedCallback callback) override { rewardedCallback = std::move(callback); }
    bool IsRewardedLoaded() const override { return loaded; }
    // Counts the request and uses up the loaded ad; events are the test's to send.
    void ShowRewarded() override;

    void SetLoaded(bool isLoaded) { loaded = isLoaded; }
    void SendInitResult(bool success, const AdsError& error = {});
    void SendRewardedEvent(RewardedAdEvent event, const AdsError& error = {});

    std::optional<bool> gdprConsent, coppaUnderAge, ccpaDoNotSell;
    int initialiseCount = 0;
    int showCount = 0;
    // True when a callback is registered.
    bool HasInitCallback() const { return static_cast<bool>(initCallback); }
    bool HasRewardedCallback() const { return static_cast<bool>(rewardedCallback); }

private:
    InitCallback initCallback;
    RewardedCallback rewardedCallback;
    bool loaded = false;
};

}  // namespace platform
