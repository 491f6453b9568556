/*
 * Passes the consent settings to an ad network through its virtual setters and gives rewarded
 * events a printable name.
 */
#include "platform/AdsSdk.h"

namespace platform {

AdsSdk::~AdsSdk() = default;

void AdsSdk::ApplyConsent(const AdsConsent& consent) {
    SetGdprConsent(consent.gdprConsent);
    SetCoppaUnderAge(consent.coppaUnderAge);
    SetCcpaDoNotSell(consent.ccpaDoNotSell);
}

const char* AdsSdk::EventName(RewardedAdEvent event) {
    switch (event) {
        case RewardedAdEvent::Error: return "error";
        case RewardedAdEvent::Opened: return "opened";
        case RewardedAdEvent::Closed: return "closed";
        case RewardedAdEvent::RewardEarned: return "reward earned";
    }
    // Reached when a number matching none of the named events was cast to the enum.
    return "unknown";
}

}  // namespace platform
