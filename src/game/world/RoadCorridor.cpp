/*
 * Decides whether a plant overlaps the road by measuring plan distances to the stored segment
 * curves. Segments form a queue: new ones join at the back and the oldest leaves from the front.
 * Blocks answers for plants about to be placed, while ClearPlantsAlongNewest removes those already
 * standing, so it has to run after the AddSegment call it cleans up for.
 */
#include "game/world/RoadCorridor.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "game/world/PlantTemplates.h"
#include "game/world/Vegetation.h"

namespace game {

namespace {

// Curve points closer than this to the last kept one add nothing to the band's shape.
constexpr float kMinStep = 0.25f;

// Projects p onto the piece and clamps to its ends; coinciding ends count as one point. With a (0,
// 0), b (2, 0) and p (5, 4), t is 2.5, clamped to 1, and the distance is 5.
float DistanceToPiece(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

}  // namespace

void RoadCorridor::AddSegment(const std::vector<glm::vec3>& curve) {
    Segment s;
    for (const glm::vec3& q : curve) {
        const glm::vec2 p(q.x, q.z);
        // The last point is kept however close it lies, so the band reaches the segment's true
        // end.
        if (s.curve.empty() || glm::length(p - s.curve.back()) >= kMinStep || &q == &curve.back()) s.curve.push_back(p);
    }
    if (s.curve.empty()) return;
    s.lo = s.hi = s.curve.front();
    for (glm::vec2 p : s.curve) {
        s.lo = glm::min(s.lo, p);
        s.hi = glm::max(s.hi, p);
    }
    segments.push_back(std::move(s));
}

void RoadCorridor::RemoveFirst() {
    if (!segments.empty()) segments.pop_front();
}

void RoadCorridor::Clear() { segments.clear(); }

bool RoadCorridor::Near(const Segment& s, glm::vec2 p, float distance) {
    // The widened bounds reject far points cheaply: no piece can be nearer than the box around all
    // of them.
    if (p.x < s.lo.x - distance || p.y < s.lo.y - distance || p.x > s.hi.x + distance || p.y > s.hi.y + distance)
        return false;
    if (s.curve.size() == 1) return glm::length(p - s.curve.front()) < distance;
    for (size_t k = 1; k < s.curve.size(); ++k)
        if (DistanceToPiece(p, s.curve[k - 1], s.curve[k]) < distance) return true;
    return false;
}

bool RoadCorridor::Blocks(glm::vec3 trunk, float reach) {
    const glm::vec2 p(trunk.x, trunk.z);
    for (const Segment& s : segments)
        if (Near(s, p, halfWidth + reach)) return true;
    return false;
}

float RoadCorridor::PlantReach(const engine::GameObject& plant, float growth) {
    const auto* box = plant.GetComponent<engine::BoxCollider>();
    if (!box) return 0.0f;
    const engine::Transform* t = plant.transform();
    const glm::vec3 half = box->size() * 0.5f;
    // The box's corners turned and scaled as the plant stands; a turn about the vertical
    // leaves their plan distance from the trunk as it is.
    float reach = 0.0f;
    // Each bit of c picks the sign of one axis, so 0 to 7 visits all eight corners.
    for (int c = 0; c < 8; ++c) {
        const glm::vec3 corner = box->center() + glm::vec3((c & 1) ? half.x : -half.x, (c & 2) ? half.y : -half.y,
                                                           (c & 4) ? half.z : -half.z);
        const glm::vec3 w = t->rotation() * (corner * t->lossyScale());
        reach = std::max(reach, glm::length(glm::vec2(w.x, w.z)));
    }
    return reach * growth;
}

int RoadCorridor::ClearPlantsAlongNewest() {
    const engine::Scene* scene = engine::SceneManager::Active();
    if (!scene || segments.empty()) return 0;
    const Segment& newest = segments.back();
    // The plants are gathered first so that nothing is destroyed while the scene's list is being
    // walked.
    std::vector<engine::GameObject*> doomed;
    for (const auto& o : scene->Objects()) {
        if (!o || o->IsDestroying() || o->IsTemplate() || !o->CompareTag(PlantTemplates::kTag)) continue;
        const glm::vec3 trunk = o->transform()->position();
        // A plant placed this frame has not grown yet: its reach allows for the growth to come.
        const auto* v = o->GetComponent<Vegetation>();
        // Once Start has run, the growth is already in the plant's scale, and counting it again
        // would overstate the reach.
        const float growth = v && !v->grown ? Vegetation::kMostGrowth : 1.0f;
        if (Near(newest, glm::vec2(trunk.x, trunk.z), halfWidth + PlantReach(*o, growth))) doomed.push_back(o.get());
    }
    for (engine::GameObject* o : doomed) engine::Destroy(o);
    return static_cast<int>(doomed.size());
}

}  // namespace game
