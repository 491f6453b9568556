// Analytics kept in memory in sending order: the test double, and the record of what
// the game sent since launch that the automation state tree shows.
#pragma once
#include "platform/Analytics.h"

namespace platform {

class MemoryAnalytics : public Analytics {
public:
    struct Event {
        std::string name;
        std::vector<Param> params;
    };

    void LogEvent(std::string name, std::vector<Param> params) override;

    // [{"name": ..., "params": [[key, value], ...]}, ...] in sending order.
    nlohmann::json Events() const;
    const std::vector<Event>& All() const { return events; }
    void Clear() { events.clear(); }

private:
    std::vector<Event> events;
};

}  // namespace platform
