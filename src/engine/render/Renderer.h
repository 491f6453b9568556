// Draws the scene with OpenGL 3.3: every active camera into the screen or its render texture,
// the blur/dim effect, then the UI on top. Without Init (headless) it draws nothing, and
// read-back gives a blank picture of the requested size.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Subsystem.h"
#include "engine/render/Bitmap.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/UiDrawList.h"

namespace engine {

class RenderTexture;
class Camera;

struct RendererOptions {
    int msaaSamples = 4;  // clamped to what the driver offers; 1 switches it off (until SetQuality)
    bool presentToWindow = true;  // copy each frame to the context's default framebuffer
};

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;   // meshes drawn
    int culled = 0;      // meshes outside every camera's view
    int triangles = 0;
    int uiQuads = 0;
};

class Renderer : public Subsystem {
public:
    // The one renderer. The host makes a GL context current, calls Init, and adds it to the
    // frame loop (FrameLoop::Add(&Renderer::Get())), so Render runs before OnPostRender.
    static Renderer& Get();

    // Needs a current OpenGL 3.3 core context; false (and one log line) without one.
    bool Init(const RendererOptions& options = {});
    // Frees every GPU name; meshes and textures upload again after another Init. Call it
    // before the context is destroyed.
    void Shutdown();
    bool IsInitialised() const;
    // The drawable size changed (Screen::width/height follow the host's value too).
    void Resize(int width, int height);

    // Subsystem: draws the frame. Does nothing headless.
    void Render() override;

    // What the UI toolkit fills each frame before Render; drawn over the world.
    UiDrawList& ui();

    // The last drawn screen picture, Screen::width × Screen::height, bottom row first.
    // Headless: a blank (opaque black) picture of that size. Returns false when blank.
    bool ReadScreen(Bitmap& out);
    // What the texture's camera drew into it; blank when headless.
    bool ReadPixels(const RenderTexture& texture, Bitmap& out);

    const RenderStats& stats() const;

    // What the frames draw at from now on (clamped; the targets follow at the next frame).
    // Only the picture changes: nothing the game reads depends on it.
    void SetQuality(const RenderQuality& quality);
    // The quality chosen for the renderer: its start level by name, then one level lower each
    // time the drawing of a frame stays slow (the median of autoWindow frames above autoSlowMs).
    void SetAutoQuality();
    bool AutoQuality() const;
    const RenderQuality& Quality() const;
    // The level the automatic choice stands at (High while nothing is measured, headless).
    QualityLevel AutoLevel() const;
    // The driver's renderer name (GL_RENDERER); empty headless.
    const std::string& GlRenderer() const;
    static constexpr int autoWindow = 120;
    static constexpr double autoSlowMs = 10.0;

    ~Renderer() override;

private:
    Renderer();
    struct State;
    std::unique_ptr<State> state;
};

}  // namespace engine
