/*
 * Finds the JSON number for a float by printing its shortest text and parsing that as a double,
 * starting from a plain cast.
 */
#include "platform/KeyValueStore.h"

#include <charconv>

namespace platform {

KeyValueStore::~KeyValueStore() = default;

double KeyValueStore::FloatAsJsonNumber(float value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = static_cast<double>(value);
    if (written.ec == std::errc()) std::from_chars(text, written.ptr, result);
    return result;
}

}  // namespace platform
