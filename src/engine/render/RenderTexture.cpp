/*
 * Keeps an offscreen picture's size, at least one pixel each way, and deletes its GL names if the
 * context that made them still lives.
 */
#include "engine/render/RenderTexture.h"

#include "engine/render/Gl.h"

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : w(width > 0 ? width : 1), h(height > 0 ? height : 1), depth(depthBits) {}

RenderTexture::~RenderTexture() { ReleaseGpu(); }

void RenderTexture::ReleaseGpu() {
    if (gl::Owns(glGeneration)) {
        if (glFramebuffer) glDeleteFramebuffers(1, &glFramebuffer);
        if (glColor) glDeleteTextures(1, &glColor);
    }
    glFramebuffer = glColor = 0;
}

}  // namespace engine
