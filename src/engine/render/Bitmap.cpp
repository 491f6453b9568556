/*
 * Keeps pixels bottom row first in memory and flips rows on the way to and from image files, which
 * run top to bottom.
 */
#include "engine/render/Bitmap.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

#include "engine/core/Log.h"

namespace engine {

void Bitmap::Resize(int w, int h) {
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    // Widening before the multiplication avoids int overflow on large images. Old pixels are
    // cleared even if the size stays the same.
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

glm::u8vec4 Bitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
    // At width 4, pixel (1, 2) starts at byte (2 × 4 + 1) × 4 = 36.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Bitmap::SetPixel(int x, int y, glm::u8vec4 c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

bool Bitmap::WritePng(const std::string& path) const {
    if (width <= 0 || height <= 0) {
        Log::Info("PNG {}: the image is empty", path);
        return false;
    }
    // PNG rows run top to bottom; ours run bottom to top.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::Info("PNG {}: could not be written", path);
        return false;
    }
    return true;
}

bool Bitmap::Load(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The final 4 forces RGBA output whatever channel count the file has.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    // Returning before Resize leaves the old pixels untouched when loading fails.
    if (!data) {
        Log::Info("Bitmap {}: {}", path, stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        return false;
    }
    Resize(w, h);
    const size_t stride = static_cast<size_t>(w) * 4;
    // With h = 3, file row 0 lands in row 2 and file row 2 in row 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(&rgba[static_cast<size_t>(h - 1 - y) * stride], data + static_cast<size_t>(y) * stride, stride);
    stbi_image_free(data);
    return true;
}

}  // namespace engine
