/*
 * Runs the registered callback on the caller's stack, or does nothing when none is set.
 */
#include "platform/FakeAds.h"

namespace platform {

void FakeAds::ShowRewarded() {
    ++showCount;
    loaded = false;
}

void FakeAds::SendInitResult(bool success, const AdsError& error) {
    // The copy outlives a callback that registers another.
    if (const InitCallback callback = initCallback) callback(success, error);
}

void FakeAds::SendRewardedEvent(RewardedAdEvent event, const AdsError& error) {
    if (const RewardedCallback callback = rewardedCallback) callback(event, error);
}

}  // namespace platform
