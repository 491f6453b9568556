// A 2D texture: pixels on the CPU (engine::Bitmap) and the renderer's GPU copy. Shared by
// materials and UI images through std::shared_ptr; the UI names one by its `id()`.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Bitmap.h"

namespace engine {

class Texture : public std::enable_shared_from_this<Texture> {
public:
    Texture();
    explicit Texture(Bitmap pixels);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    static std::shared_ptr<Texture> FromImage(Bitmap pixels);
    // Loads an image file; a missing or unreadable file gives one log line and nullptr.
    static std::shared_ptr<Texture> Load(const std::string& path);
    // The live texture with this id, or nullptr (0 and stale ids find nothing).
    static std::shared_ptr<Texture> Find(uint32_t id);

    std::string name;
    bool smooth = true;   // linear filtering with mipmaps; false: nearest
    bool repeat = false;  // wrap instead of clamping to the edge

    const Bitmap& image() const { return pixels; }
    int width() const { return pixels.width; }
    int height() const { return pixels.height; }
    // Replaces the pixels; the GPU copy follows on the next draw.
    void SetImage(Bitmap image);
    uint32_t id() const { return textureId; }
    uint32_t version() const { return changeCount; }

    // Renderer internals: the GL name and what it holds.
    uint32_t glName = 0;
    uint32_t glGeneration = 0;
    uint32_t uploadedVersion = ~0u;
    void ReleaseGpu();

private:
    Bitmap pixels;
    uint32_t textureId = 0;
    uint32_t changeCount = 1;
};

}  // namespace engine
