// Pixels on the CPU: RGBA8 with the first row at the bottom, as read back from the GPU.
// Used for render-target read-back, screenshots and texture creation.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace engine {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width × height × 4, bottom row first

    void Resize(int w, int h);  // zero-filled
    // (0, 0) is the bottom-left pixel; outside the image reads as zero.
    glm::u8vec4 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, glm::u8vec4 c);
    // Writes a PNG with the top row first; false (and one log line) on failure.
    bool WritePng(const std::string& path) const;
    // Reads PNG/JPG/… through stb_image; false (and one log line) on failure.
    bool Load(const std::string& path);
};

}  // namespace engine
