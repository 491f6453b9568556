// The rewarded advertisement the run's purchases and revives are paid with.
#pragma once
#include <functional>

namespace game {

class RewardedAds {
public:
    virtual ~RewardedAds() = default;
    virtual bool Published() const = 0;
    // Shows an ad; `onComplete` runs once it was watched to the end.
    virtual void WatchRewardedAd(std::function<void()> onComplete) = 0;
};

}  // namespace game
