// The platform services the game's parts use: saved progress, analytics, the ad network, the
// web browser and device facts. The composition root installs a set and hands it in here.
#pragma once
#include "platform/Analytics.h"
#include "platform/DeviceInfo.h"
#include "platform/KeyValueStore.h"
#include "platform/MemoryAnalytics.h"
#include "platform/SimulatedAds.h"
#include "platform/WebBrowser.h"

namespace game {

class Services {
public:
    // What the composition root hands in; it outlives every use between HandIn and HandIn(nullptr).
    class Set {
    public:
        virtual ~Set() = default;
        virtual platform::KeyValueStore& Store() = 0;
        virtual platform::Analytics& Analytics() = 0;
        virtual const platform::MemoryAnalytics& Sent() = 0;
        virtual platform::SimulatedAds& Ads() = 0;
        virtual platform::WebBrowser& Browser() = 0;
        virtual platform::DeviceInfo& Device() = 0;
    };
    static void HandIn(Set* set);

    static platform::KeyValueStore& Store() { return Current().Store(); }
    static platform::Analytics& Analytics() { return Current().Analytics(); }
    // Every event sent since launch, in order (also what the state tree shows).
    static const platform::MemoryAnalytics& Sent() { return Current().Sent(); }
    static platform::SimulatedAds& Ads() { return Current().Ads(); }
    static platform::WebBrowser& Browser() { return Current().Browser(); }
    static platform::DeviceInfo& Device() { return Current().Device(); }

private:
    static Set& Current();
};

}  // namespace game
