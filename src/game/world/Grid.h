// A rectangular grid of values indexed [x, y], stored row by row (y outer): height maps,
// index maps and the sampler's cell grids.
#pragma once
#include <cassert>
#include <cstddef>
#include <vector>

namespace game {

template <class T>
struct Grid {
    int width = 0;   // first index
    int height = 0;  // second index
    std::vector<T> values;

    Grid() = default;
    Grid(int w, int h, T fill = T{}) : width(w), height(h), values(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

    T& operator()(int x, int y) {
        assert(x >= 0 && x < width && y >= 0 && y < height);
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    const T& operator()(int x, int y) const {
        assert(x >= 0 && x < width && y >= 0 && y < height);
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    bool empty() const { return values.empty(); }
};

}  // namespace game
