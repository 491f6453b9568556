// Our own simulated ad network: an ad loads after a delay with a chosen fill, and showing it
// plays a timed promotion that earns the reward when it ends. The engine's UI draws it.
#pragma once
#include "platform/AdsSdk.h"

#include <optional>
#include <string_view>
#include <vector>

namespace platform {

enum class AdsFill {
    Fill,    // an ad loads after the delay and plays
    NoFill,  // no ad ever loads
    Error,   // an ad loads, but showing it fails with an error event
};

struct SimulatedAdsDef {
    float loadDelaySeconds = 1.5f;
    float promotionSeconds = 5.0f;
    AdsFill fill = AdsFill::Fill;
};

class SimulatedAds : public AdsSdk {
public:
    static constexpr int ErrorNotInitialised = 1;
    static constexpr int ErrorNoAdLoaded = 2;
    static constexpr int ErrorShowFailed = 3;

    explicit SimulatedAds(SimulatedAdsDef def = {});

    void SetGdprConsent(bool consent) override { consentFlags.gdprConsent = consent; }
    void SetCoppaUnderAge(bool underAge) override { consentFlags.coppaUnderAge = underAge; }
    void SetCcpaDoNotSell(bool doNotSell) override { consentFlags.ccpaDoNotSell = doNotSell; }
    void SetInitCallback(InitCallback callback) override { initCallback = std::move(callback); }
    void Initialise() override;
    void SetRewardedCallback(RewardedCallback callback) override { rewardedCallback = std::move(callback); }
    bool IsRewardedLoaded() const override { return loaded; }
    void ShowRewarded() override;

    // Advances loading and the promotion by unscaled frame time (it runs while the game is
    // frozen) and delivers every pending callback, in order.
    void Tick(float unscaledDeltaTime);
    // A new mode drops a loaded ad and loads again under it; the playing ad is not touched.
    void SetFill(AdsFill mode);
    AdsFill Fill() const { return def.fill; }
    static std::optional<AdsFill> ParseFill(std::string_view text);

    // What the full-screen promotion shows.
    bool IsShowing() const { return showing; }
    float Remaining() const { return remaining; }
    float PromotionSeconds() const { return def.promotionSeconds; }
    bool CloseButtonVisible() const { return closeVisible; }
    // The close button: ends the ad; before the promotion ends it closes without the reward.
    void Close();
    void SetPromotionTitle(std::string title) { promotionTitle = std::move(title); }
    const std::string& PromotionTitle() const { return promotionTitle; }

    const AdsConsent& Consent() const { return consentFlags; }
    bool Initialised() const { return initialised; }
    // Rewards delivered since launch: what the purchase audit counts ad payments by.
    int RewardsEarned() const { return rewardsEarned; }

private:
    struct Pending {
        bool isInit = false;
        RewardedAdEvent event = RewardedAdEvent::Error;
        AdsError error;
    };

    void Queue(RewardedAdEvent event, AdsError error = {});
    void Deliver(const Pending& pending);

    SimulatedAdsDef def;
    AdsConsent consentFlags;
    InitCallback initCallback;
    RewardedCallback rewardedCallback;
    std::vector<Pending> pending;
    std::string promotionTitle;
    float loadTimer = 0.0f;
    float remaining = 0.0f;
    bool initialised = false;
    bool loaded = false;
    bool showing = false;
    bool counting = false;  // the promotion's clock runs once "opened" was delivered
    bool closeVisible = false;
    int rewardsEarned = 0;
};

}  // namespace platform
