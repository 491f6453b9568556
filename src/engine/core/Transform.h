// Position, rotation and scale of an object in its parent's frame, and the hierarchy.
// World values are cached and recomputed when this transform or an ancestor changes.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

enum class Space { Self, World };

class Transform : public ComponentT<Transform> {
    BEATROLL_COMPONENT(Transform)
    Transform() = default;
    Transform(const Transform& other);  // local values only; the copy has no parent or children
    ~Transform() override;

    // Local values.
    glm::vec3 localPosition() const { return localPos; }
    glm::quat localRotation() const { return localRot; }
    glm::vec3 localScale() const { return localScl; }
    glm::vec3 localEulerAngles() const;
    void SetLocalPosition(glm::vec3 p);
    void SetLocalRotation(glm::quat r);
    void SetLocalScale(glm::vec3 s);
    void SetLocalEulerAngles(glm::vec3 degrees);

    // World values.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 eulerAngles() const;
    glm::vec3 lossyScale() const;
    void SetPosition(glm::vec3 p);
    void SetRotation(glm::quat r);
    void SetEulerAngles(glm::vec3 degrees);
    void SetPositionAndRotation(glm::vec3 p, glm::quat r);
    const glm::mat4& localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;
    void SetForward(glm::vec3 dir);

    glm::vec3 TransformPoint(glm::vec3 p) const;
    glm::vec3 InverseTransformPoint(glm::vec3 p) const;
    glm::vec3 TransformDirection(glm::vec3 d) const;
    glm::vec3 InverseTransformDirection(glm::vec3 d) const;
    glm::vec3 TransformVector(glm::vec3 v) const;
    glm::vec3 InverseTransformVector(glm::vec3 v) const;

    void Translate(glm::vec3 delta, Space space = Space::Self);
    void Rotate(glm::vec3 eulerDegrees, Space space = Space::Self);
    void Rotate(glm::vec3 axis, float degrees, Space space = Space::Self);
    void LookAt(glm::vec3 worldPoint, glm::vec3 worldUp = {0, 1, 0});

    // Hierarchy.
    Transform* parent() const { return parentTransform; }
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children.size()); }
    Transform* GetChild(int i) const { return children[static_cast<size_t>(i)]; }
    const std::vector<Transform*>& Children() const { return children; }
    Transform* Find(std::string_view childName) const;  // direct children; "a/b" descends
    Transform* root();
    bool IsChildOf(const Transform* other) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    void DetachChildren();

    // Grows whenever this transform or an ancestor moves: lets systems push changes cheaply.
    uint32_t version() const { return changeCount; }

    // A one-shot notice for a system that mirrors this transform elsewhere and leaves it alone
    // while it is still (physics with its resting colliders): once armed, the next change of
    // this transform or an ancestor calls the installed handler once and disarms.
    using MoveHandler = void (*)(Transform* moved);
    static void SetMoveHandler(MoveHandler handler) { moveHandler = handler; }
    void ArmMoveNotice() { moveNoticeArmed = true; }

    // Lets derived transforms (UI rects) react to a hierarchy change.
    virtual void OnParentChanged() {}

protected:
    void MarkDirty();

private:
    glm::vec3 localPos{0.0f};
    glm::quat localRot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScl{1.0f};
    Transform* parentTransform = nullptr;
    std::vector<Transform*> children;
    mutable glm::mat4 world{1.0f};
    mutable bool dirty = true;
    bool moveNoticeArmed = false;
    uint32_t changeCount = 0;
    static inline MoveHandler moveHandler = nullptr;
};

}  // namespace engine
