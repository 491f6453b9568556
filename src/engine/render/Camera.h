// A perspective camera: it draws the scene from its transform (looking along +z, y up) into
// the screen or a render texture, with a vertical field of view and near and far planes.
#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Ray.h"
#include "engine/render/RenderTexture.h"

namespace engine {

enum class CameraClearFlags : uint8_t {
    SolidColor,  // background colour and depth
    Depth,       // depth only: draws over the cameras before it
    Nothing,
};

class Camera : public ComponentT<Camera> {
    BEATROLL_COMPONENT(Camera)
    Camera() = default;
    Camera(const Camera& other);
    ~Camera() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    float depth = 0.0f;          // lower draws first
    uint32_t cullingMask = ~0u;  // layers drawn
    std::shared_ptr<RenderTexture> targetTexture;  // null: the screen

    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* main();
    // Enabled cameras on active objects, in drawing order (depth, then creation).
    static void AllCameras(std::vector<Camera*>& out);

    // Size of what it draws into, in pixels.
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    glm::mat4 projectionMatrix() const;    // OpenGL clip space
    glm::mat4 worldToCameraMatrix() const;  // to OpenGL eye space (looking along −z)

    // Screen points are pixels from the bottom left, z the distance along the view axis;
    // viewport points are the same as fractions of the picture.
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
    glm::vec3 WorldToViewportPoint(glm::vec3 world) const;
    glm::vec3 ScreenToWorldPoint(glm::vec3 screen) const;
    glm::vec3 ViewportToWorldPoint(glm::vec3 viewport) const;
    glm::vec3 ScreenToViewportPoint(glm::vec3 screen) const;
    glm::vec3 ViewportToScreenPoint(glm::vec3 viewport) const;
    // The ray from the camera through a screen point (from the near plane).
    Ray ScreenPointToRay(glm::vec3 screen) const;
    Ray ViewportPointToRay(glm::vec3 viewport) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    void Register();
    void Unregister();
    bool registered = false;
    uint64_t order = 0;
};

}  // namespace engine
