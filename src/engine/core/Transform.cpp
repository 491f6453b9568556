/*
 * Stores local position, rotation and scale, and derives world values from them through the parent
 * chain. Setters write local values and call MarkDirty(), which flags the whole subtree; the world
 * matrix is rebuilt only when next read. World setters first convert their input into the parent's
 * frame. Parent and child links are plain pointers that do not own, so SetParent() and the
 * destructor must keep both sides in step.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <iterator>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Maths.h"

namespace engine {

// The remaining fields take their defaults, so the copy starts dirty, with version 0 and no armed
// notice.
Transform::Transform(const Transform& other)
    : ComponentT<Transform>(other), localPos(other.localPos), localRot(other.localRot), localScl(other.localScl) {}

namespace {
// Takes a child out of its parent's list. The search runs from the back: a parent that goes
// takes its children down last first, and a chunk's plant holder has thousands of them.
void Unlink(std::vector<Transform*>& siblings, const Transform* child) {
    auto it = std::find(siblings.rbegin(), siblings.rend(), child);
    // A reverse iterator's base() lies one past its element, so it is advanced once to get the
    // forward iterator that erase() needs.
    if (it != siblings.rend()) siblings.erase(std::next(it).base());
}
}  // namespace

Transform::~Transform() {
    if (parentTransform) Unlink(parentTransform->children, this);
    for (Transform* c : children) c->parentTransform = nullptr;
}

// Descends even when already dirty, because each change must raise the version of every descendant
// and fire armed notices.
void Transform::MarkDirty() {
    ++changeCount;
    dirty = true;
    if (moveNoticeArmed) {
        // Disarmed before the call, so the handler can arm the notice again for the next change.
        moveNoticeArmed = false;
        if (moveHandler) moveHandler(this);
    }
    for (Transform* c : children) c->MarkDirty();
}

const glm::mat4& Transform::localToWorldMatrix() const {
    if (dirty) {
        // Scale applies first, then rotation, then translation. Reading the parent's matrix also
        // refreshes any dirty ancestors.
        glm::mat4 local = glm::translate(glm::mat4(1.0f), localPos) * glm::mat4_cast(localRot) *
                          glm::scale(glm::mat4(1.0f), localScl);
        world = parentTransform ? parentTransform->localToWorldMatrix() * local : local;
        dirty = false;
    }
    return world;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

glm::vec3 Transform::localEulerAngles() const { return Maths::EulerAngles(localRot); }

void Transform::SetLocalPosition(glm::vec3 p) {
    localPos = p;
    MarkDirty();
}
void Transform::SetLocalRotation(glm::quat r) {
    // Normalized so that repeated products do not drift away from unit length.
    localRot = glm::normalize(r);
    MarkDirty();
}
void Transform::SetLocalScale(glm::vec3 s) {
    localScl = s;
    MarkDirty();
}
void Transform::SetLocalEulerAngles(glm::vec3 degrees) { SetLocalRotation(Maths::Euler(degrees)); }

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }

// Multiplies rotations up the chain instead of reading the matrix, where scale is mixed in. The
// result is not cached, so the cost grows with depth.
glm::quat Transform::rotation() const {
    return parentTransform ? glm::normalize(parentTransform->rotation() * localRot) : localRot;
}

glm::vec3 Transform::eulerAngles() const { return Maths::EulerAngles(rotation()); }

// Multiplies per axis and ignores rotation between levels, so it is approximate under a rotated,
// unevenly scaled parent.
glm::vec3 Transform::lossyScale() const {
    return parentTransform ? parentTransform->lossyScale() * localScl : localScl;
}

void Transform::SetPosition(glm::vec3 p) {
    localPos = parentTransform ? glm::vec3(parentTransform->worldToLocalMatrix() * glm::vec4(p, 1.0f)) : p;
    MarkDirty();
}

void Transform::SetRotation(glm::quat r) {
    // World rotation is parent × local, so local is inverse(parent) × world.
    localRot = parentTransform ? glm::normalize(glm::inverse(parentTransform->rotation()) * r) : glm::normalize(r);
    MarkDirty();
}

void Transform::SetEulerAngles(glm::vec3 degrees) { SetRotation(Maths::Euler(degrees)); }

void Transform::SetPositionAndRotation(glm::vec3 p, glm::quat r) {
    SetRotation(r);
    SetPosition(p);
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
void Transform::SetForward(glm::vec3 dir) { SetRotation(Maths::LookRotation(dir)); }

glm::vec3 Transform::TransformPoint(glm::vec3 p) const { return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f)); }
glm::vec3 Transform::InverseTransformPoint(glm::vec3 p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}
// Directions take rotation only, so length is kept. TransformVector() uses w = 0, which drops
// translation but still applies scale.
glm::vec3 Transform::TransformDirection(glm::vec3 d) const { return rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(glm::vec3 d) const { return glm::inverse(rotation()) * d; }
glm::vec3 Transform::TransformVector(glm::vec3 v) const { return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f)); }
glm::vec3 Transform::InverseTransformVector(glm::vec3 v) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(v, 0.0f));
}

void Transform::Translate(glm::vec3 delta, Space space) {
    // In Self space the delta follows the object's own axes but is not scaled: moving by 1 covers
    // one world unit.
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(glm::vec3 eulerDegrees, Space space) {
    glm::quat r = Maths::Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self) SetLocalRotation(localRot * r);
    else SetRotation(r * rotation());
}

void Transform::Rotate(glm::vec3 axis, float degrees, Space space) {
    glm::quat r = Maths::AngleAxis(degrees, axis);
    if (space == Space::Self) SetLocalRotation(localRot * r);
    else SetRotation(r * rotation());
}

void Transform::LookAt(glm::vec3 worldPoint, glm::vec3 worldUp) {
    glm::vec3 dir = worldPoint - position();
    // A target closer than about 1e-6 gives no usable direction, so the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(Maths::LookRotation(dir, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parentTransform || newParent == this) return;
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    // World values must be read before the links change, since they depend on the old parent.
    glm::vec3 p = position();
    glm::quat r = rotation();
    glm::vec3 s = lossyScale();
    if (parentTransform) Unlink(parentTransform->children, this);
    parentTransform = newParent;
    if (newParent) newParent->children.push_back(this);
    if (worldPositionStays) {
        glm::vec3 ps = newParent ? newParent->lossyScale() : glm::vec3(1.0f);
        // Dividing by the new parent's scale keeps the world size: world scale 3 under a parent of
        // 2 gives local 1.5. An axis where the parent's scale is zero takes the world value
        // undivided.
        localScl = glm::vec3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y, ps.z != 0 ? s.z / ps.z : s.z);
        MarkDirty();
        SetRotation(r);
        SetPosition(p);
    } else {
        // Local values stay as they are, but the world values now follow another parent.
        MarkDirty();
    }
    if (GameObject* go = gameObject()) {
        // Attaching brings the object into the new parent's scene; detaching leaves it in its
        // current one.
        if (newParent && newParent->gameObject() && go->scene() != newParent->gameObject()->scene())
            go->MoveToScene(newParent->gameObject()->scene());
        go->RecomputeActive();
    }
    OnParentChanged();
}

// Follows one name per level and takes the first matching child. "a/b" looks for "a", then "b"
// below it. An empty path returns this transform, and a missing name gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children)
            if (c->gameObject() && c->gameObject()->name == part) {
                next = c;
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parentTransform) t = t->parentTransform;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parentTransform)
        if (t == other) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    if (!parentTransform) return 0;
    const auto& sib = parentTransform->children;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parentTransform) return;
    auto& sib = parentTransform->children;
    // Removed before clamping, so the index refers to the list without this child: among 3
    // siblings, index 3 becomes 2, the last place. SetAsLastSibling() relies on this.
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
    OnParentChanged();
}

void Transform::SetAsLastSibling() {
    if (parentTransform) SetSiblingIndex(static_cast<int>(parentTransform->children.size()));
}

void Transform::DetachChildren() {
    // SetParent() erases from the children list, so the loop needs a copy.
    auto copy = children;
    for (Transform* c : copy) c->SetParent(nullptr, true);
}

}  // namespace engine
