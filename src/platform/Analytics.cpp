/*
 * Turns event parameters into a JSON array of pairs, which keeps their order and any repeated
 * keys.
 */
#include "platform/Analytics.h"

namespace platform {

Analytics::~Analytics() = default;

nlohmann::json Analytics::ParamsToJson(const std::vector<Param>& params) {
    // Without parameters the result is [], not null.
    nlohmann::json out = nlohmann::json::array();
    for (const Param& param : params) {
        if (const auto* text = std::get_if<std::string>(&param.value))
            out.push_back({param.key, *text});
        else
            out.push_back({param.key, std::get<int64_t>(param.value)});
    }
    return out;
}

}  // namespace platform
