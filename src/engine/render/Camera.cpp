/*
 * Turns a camera's settings and transform into the matrices, points and rays used for drawing and
 * picking, and keeps the list of enabled cameras. OnEnable puts a camera into that list, OnDisable
 * or the destructor takes it out, and main and AllCameras read it. Point conversions pass through
 * viewport space: world points go through the view and projection matrices, and the way back
 * rebuilds the eye-space point from the field of view.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> list;
    return list;
}
// Handed out on registration, so a camera that is disabled and enabled again sorts after the
// others of its depth.
uint64_t nextOrder = 0;
}  // namespace

// registered and order keep their defaults: the copy is not in the list until its own OnEnable.
// The target texture is shared with the original.
Camera::Camera(const Camera& other)
    : ComponentT<Camera>(other),
      fieldOfView(other.fieldOfView),
      nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane),
      backgroundColor(other.backgroundColor),
      clearFlags(other.clearFlags),
      depth(other.depth),
      cullingMask(other.cullingMask),
      targetTexture(other.targetTexture) {}

Camera::~Camera() { Unregister(); }

void Camera::Register() {
    if (registered) return;
    registered = true;
    order = nextOrder++;
    Registry().push_back(this);
}

void Camera::Unregister() {
    if (!registered) return;
    registered = false;
    auto& list = Registry();
    // Keeps the order of the rest, on which main's choice of the first match rests.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Camera::OnEnable() { Register(); }
void Camera::OnDisable() { Unregister(); }

Camera* Camera::main() {
    for (Camera* c : Registry())
        if (c->isActiveAndEnabled() && c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
}

void Camera::AllCameras(std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : Registry())
        if (c->isActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->order < b->order;
    });
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width() : Screen::width; }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height() : Screen::height; }
float Camera::aspect() const {
    return static_cast<float>(pixelWidth()) / static_cast<float>(std::max(1, pixelHeight()));
}

glm::mat4 Camera::projectionMatrix() const {
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    // Keeps far beyond near, since equal planes would divide by zero: near 0.3 with far 0 gives
    // 0.3003.
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    const float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect(), nearPlane, farPlane);
}

glm::mat4 Camera::worldToCameraMatrix() const {
    glm::mat4 world(1.0f);
    if (Transform* t = transform()) {
        // Position and rotation only: the camera's scale does not distort the view.
        world = glm::translate(glm::mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
    }
    // The game looks along +z; OpenGL's eye space looks along −z.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(world);
}

glm::vec3 Camera::WorldToViewportPoint(glm::vec3 world) const {
    const glm::vec4 eye = worldToCameraMatrix() * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projectionMatrix() * eye;
    // w is the distance along the view axis. It is negative behind the camera, where x and y come
    // out mirrored; callers can tell by the sign of z.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -eye.z};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

glm::vec3 Camera::ViewportToWorldPoint(glm::vec3 viewport) const {
    // The point at distance z along the view axis under the viewport point.
    const float tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.0f)) * 0.5f);
    // With 90 degrees, aspect 1 and viewport (1, 0.5, 10) this is (10, 0, -10).
    const glm::vec3 eye((viewport.x * 2.0f - 1.0f) * tanHalf * aspect() * viewport.z,
                        (viewport.y * 2.0f - 1.0f) * tanHalf * viewport.z, -viewport.z);
    return glm::vec3(glm::inverse(worldToCameraMatrix()) * glm::vec4(eye, 1.0f));
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

glm::vec3 Camera::ScreenToViewportPoint(glm::vec3 screen) const {
    return {screen.x / static_cast<float>(std::max(1, pixelWidth())),
            screen.y / static_cast<float>(std::max(1, pixelHeight())), screen.z};
}

glm::vec3 Camera::ViewportToScreenPoint(glm::vec3 viewport) const {
    return {viewport.x * static_cast<float>(pixelWidth()), viewport.y * static_cast<float>(pixelHeight()),
            viewport.z};
}

Ray Camera::ViewportPointToRay(glm::vec3 viewport) const {
    // Two depths on one line of sight, one unit apart, so the difference has a length to
    // normalise. The given z is ignored.
    const glm::vec3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    const glm::vec3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1.0f});
    return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

Ray Camera::ScreenPointToRay(glm::vec3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace engine
