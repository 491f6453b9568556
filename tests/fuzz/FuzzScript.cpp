// The automation script parser and state paths: the first line is read as a state path
// against a fixed tree, the rest is parsed as a script; nothing runs, so nothing is written.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/app/Automation.h"
#include "engine/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Log::SetQuiet(true);
    static const bool registered = [] {
        engine::Automation::RegisterRoot("objects", [] {
            return nlohmann::json{{"chunks", 12}, {"list", {1, 2.5, "three", nullptr, {{"x", true}}}}};
        });
        engine::Automation::RegisterCommand("tap", 2, 2, nullptr);
        engine::Automation::RegisterCommand("drag", 5, 5, nullptr);
        return true;
    }();
    (void)registered;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t newline = text.find('\n');
    (void)engine::Automation::Read(text.substr(0, newline));
    std::string error;
    const bool parsed = engine::Automation::LoadText(newline == std::string::npos ? "" : text.substr(newline + 1), "fuzz.script", error);
    if (!parsed && error.empty()) std::abort();
    engine::Automation::Reset();
    return 0;
}
