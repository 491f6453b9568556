// A 64-bit FNV-1a hash of bytes, for cache names and song identities that follow content,
// and the whole-file read that feeds it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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

// A file's bytes, or nothing when it cannot be read.
inline std::optional<std::string> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace game
