// The integer key of a terrain chunk on the chunk grid (one unit per chunk), usable in
// ordered and hashed maps.
#pragma once
#include <compare>
#include <cmath>
#include <cstddef>
#include <functional>
#include <glm/glm.hpp>

namespace game {

struct ChunkKey {
    int x = 0;
    int y = 0;

    // From a 2D vector with integer values (a chunk key as the geometry computes it).
    static ChunkKey From(glm::vec2 v) {
        return {static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y))};
    }
    glm::vec2 ToVec() const { return {static_cast<float>(x), static_cast<float>(y)}; }
    auto operator<=>(const ChunkKey&) const = default;
    ChunkKey operator-(const ChunkKey& o) const { return {x - o.x, y - o.y}; }
    ChunkKey operator+(const ChunkKey& o) const { return {x + o.x, y + o.y}; }
};

struct ChunkKeyHash {
    size_t operator()(const ChunkKey& k) const {
        return std::hash<long long>()((static_cast<long long>(k.x) << 32) ^ static_cast<unsigned int>(k.y));
    }
};

}  // namespace game
