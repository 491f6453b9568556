// The analytics service: named events with string and 64-bit integer parameters,
// kept in the order the caller gives them.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace platform {

struct AnalyticsParam {
    std::string key;
    std::variant<std::string, int64_t> value;
};

class Analytics {
public:
    using Param = AnalyticsParam;

    virtual ~Analytics();
    virtual void LogEvent(std::string name, std::vector<Param> params) = 0;

    // [[key, value], ...] in the given order.
    static nlohmann::json ParamsToJson(const std::vector<Param>& params);
};

}  // namespace platform
