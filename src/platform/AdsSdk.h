// The rewarded-video advertising network as the game uses it: consent flags, initialising,
// an event callback for rewarded ads, a loaded query and showing. Callbacks come on the main thread.
#pragma once
#include <functional>
#include <string>

namespace platform {

// The consent flags the game sets at start; settings whose defaults are the values it sends.
struct AdsConsent {
    bool gdprConsent = true;
    bool coppaUnderAge = false;
    bool ccpaDoNotSell = false;
};

enum class RewardedAdEvent : int {
    Error = -1,
    Opened = 1001,
    Closed = 1002,
    RewardEarned = 2001,
};

struct AdsError {
    int code = 0;
    std::string message;
};

class AdsSdk {
public:
    using InitCallback = std::function<void(bool success, const AdsError& error)>;
    using RewardedCallback = std::function<void(RewardedAdEvent event, const AdsError& error)>;

    virtual ~AdsSdk();

    virtual void SetGdprConsent(bool consent) = 0;
    virtual void SetCoppaUnderAge(bool underAge) = 0;
    virtual void SetCcpaDoNotSell(bool doNotSell) = 0;
    virtual void SetInitCallback(InitCallback callback) = 0;
    virtual void Initialise() = 0;
    virtual void SetRewardedCallback(RewardedCallback callback) = 0;
    virtual bool IsRewardedLoaded() const = 0;
    // Events about the shown ad arrive later through the rewarded callback.
    virtual void ShowRewarded() = 0;

    // Sets the three flags from the settings.
    void ApplyConsent(const AdsConsent& consent);
    static const char* EventName(RewardedAdEvent event);
};

}  // namespace platform
