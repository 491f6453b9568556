// A 64-bit FNV-1a hash of bytes, for cache names and song identities that follow content.
#pragma once
#include <cstdint>
#include <fmt/format.h>
#include <string>
#include <string_view>

namespace game {

struct ContentHash {
    uint64_t value = 1469598103934665603ull;

    ContentHash& Add(std::string_view bytes) {
        for (unsigned char c : bytes) {
            value ^= c;
            value *= 1099511628211ull;
        }
        return *this;
    }
    std::string Hex() const { return fmt::format("{:016x}", value); }
};

}  // namespace game
