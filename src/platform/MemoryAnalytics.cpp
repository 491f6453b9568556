/*
 * Appends events to a vector and renders them as JSON on request.
 */
#include "platform/MemoryAnalytics.h"

namespace platform {

void MemoryAnalytics::LogEvent(std::string name, std::vector<Param> params) {
    events.push_back({std::move(name), std::move(params)});
}

nlohmann::json MemoryAnalytics::Events() const {
    // Made an array up front, so no events gives [] and not null.
    nlohmann::json out = nlohmann::json::array();
    for (const Event& event : events) out.push_back({{"name", event.name}, {"params", ParamsToJson(event.params)}});
    return out;
}

}  // namespace platform
