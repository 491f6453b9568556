// An offscreen picture a camera can draw into instead of the screen, read back with
// Renderer::ReadPixels. Shared through std::shared_ptr; the GPU copy goes with it.
#pragma once
#include <cstdint>
#include <memory>

namespace engine {

class RenderTexture {
public:
    RenderTexture(int w, int h, int depthBits = 16);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    // A texture of at least 1 × 1 pixels.
    static std::shared_ptr<RenderTexture> Create(int w, int h, int depthBits = 16) {
        return std::make_shared<RenderTexture>(w, h, depthBits);
    }

    int width() const { return w; }
    int height() const { return h; }
    int depthBits() const { return depth; }

    // Renderer internals: the resolved colour texture and its framebuffer.
    uint32_t glFramebuffer = 0;
    uint32_t glColor = 0;
    uint32_t glGeneration = 0;
    void ReleaseGpu();

private:
    int w;
    int h;
    int depth;
};

}  // namespace engine
