// The root of a UI tree: scales the reference 1080 × 1920 layout to the screen and fills it.
// Its rect transform is sized in canvas units and scaled so that world units are pixels.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class RectTransform;

class Canvas : public ComponentT<Canvas> {
    BEATROLL_COMPONENT(Canvas)
    static constexpr glm::vec2 defaultReference{1080.0f, 1920.0f};

    // Every canvas is known to the UI system for as long as it exists, so that finding the
    // ones to draw does not walk the whole scene.
    Canvas();
    Canvas(const Canvas& other);
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas() override;

    glm::vec2 referenceResolution = defaultReference;
    // 0 keeps the reference width, 1 the reference height; between, a blend in log space.
    float matchWidthOrHeight = 0.0f;
    // Canvases draw in ascending order; ties keep creation order.
    int sortingOrder = 0;

    // Pixels per canvas unit.
    float scaleFactor() const { return scale; }
    // Screen pixels → canvas units (e.g. the screen size in canvas units).
    glm::vec2 ScreenToCanvasSize(glm::vec2 pixels) const { return pixels / scale; }
    // Fits the root rect to the screen; the UI system calls it before layout reads and draws.
    void FitToScreen();
    static float ScaleFor(glm::vec2 screen, glm::vec2 reference, float match);

    void Awake() override { FitToScreen(); }
    void Reflect(Reflector& r) override;

private:
    float scale = 1.0f;
};

}  // namespace engine
