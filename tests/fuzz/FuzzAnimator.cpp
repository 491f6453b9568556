// The UI's animation data (state machines of the panels, pops and transitions): any JSON
// either builds a controller or is refused with a message.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    const nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return 0;
    std::string error;
    auto controller = engine::AnimatorController::FromJson(j, "panel.json", error);
    if (!controller && error.empty()) std::abort();
    return 0;
}
