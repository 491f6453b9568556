/*
 * Grows a road curve over the terrain anchor by anchor and stands a pillar at each. CreatePath
 * starts a curve with two anchors, extends it through AddSegments and then lets the follower take
 * it over; later AddSegments and DeleteSegments move the road forward. The inactive frame `cube`
 * holds the heading: random steps are drawn in its local space, so it is posed before each
 * appended anchor. StartMe has to run first, since it creates that frame and sets the ranges.
 * Deleted pillars wait in a queue that Update empties.
 */
#include "game/track/PathCreator.h"

#include <cassert>

#include "engine/core/Log.h"
#include "engine/core/Maths.h"
#include "engine/core/Random.h"
#include "engine/core/Reflect.h"
#include "game/core/Mess.h"
#include "game/track/BezierPath.h"
#include "game/track/PathFollow.h"
#include "game/world/EndlessTerrain.h"
#include "game/world/MapGenerator.h"
#include "game/world/MeshGenerator.h"
#include "game/world/Noise.h"

namespace game {

void PathCreator::StartMe() {
    scale = Mess::scale;
    // At a scale of 7 this gives side limits of 0 to 4.9 and steps of 42 to 49.
    widths = {scale * 0.0f, scale * 0.7f};
    lengths = {scale * 6.0f, scale * 7.0f};
    pillarOriginalY = 18.0f;
    pillars.clear();
    objectsToDestroy.clear();
    engine::GameObject* frame = nullptr;
    if (emptyPref) {
        frame = engine::Instantiate(emptyPref.Get(), emptyPref->transform()->position(), emptyPref->transform()->rotation());
    } else {
        frame = engine::GameObject::Create("PathHeading");
    }
    frame->SetActive(false);
    cube = frame->transform();
    if (!path) path = std::make_shared<BezierPath>(std::vector<glm::vec3>{});
}

float PathCreator::TerrainHeight(float x, float z) {
    const MapGenerator* map = EndlessTerrain::mapGenerator;
    if (!map) return 0.0f;
    const TerrainData& t = map->terrainData;
    const float u = t.uniformScale != 0.0f ? t.uniformScale : 1.0f;
    // The noise is sampled in unscaled units, so x and z are divided by the uniform scale and the
    // height is multiplied by it again. A scale of 0 counts as 1, which keeps the division valid.
    const float noise = Noise::HeightAtPos(glm::vec2(x, z) / u + map->noiseData.offset);
    return MeshGenerator::MeshHeight(noise, t.meshHeightMultiplier, t.meshHeightCurve) * u;
}

float PathCreator::Height(float x, float z) const { return heightAt ? heightAt(x, z) : TerrainHeight(x, z); }

int PathCreator::PathSegments() const {
    int segments = fallbackPathSegments;
    if (const MapGenerator* map = EndlessTerrain::mapGenerator) segments = map->terrainData.pathSegments;
    if (segments < minPathSegments) {
        engine::Log::Info("PathCreator: pathSegments {} is too short a road; using {}", segments, minPathSegments);
        segments = minPathSegments;
    }
    return segments;
}

glm::vec3 PathCreator::ranFlatPos() {
    const float refPos = engine::Random::Range(lengths[0], lengths[1]);
    // The side limit grows with the step: 42 ahead leaves no room sideways, 45.5 allows 2.45 and
    // 49 allows 4.9 either way.
    const float b = Border(refPos, widths[0], widths[1]);
    const float side = engine::Random::Range(-b, b);
    return cube->TransformPoint({refPos, 0.0f, side});
}

glm::vec3 PathCreator::RandomPos(bool withOffset, bool withPillar) {
    glm::vec3 p = withOffset ? ranFlatPos() : glm::vec3(0.0f);
    p.y = Height(p.x, p.z);
    glm::vec3 r = p + glm::vec3(0.1f, 0.0f, 0.0f);
    r.y = Height(r.x, r.z);
    glm::vec3 f = p + glm::vec3(0.0f, 0.0f, 0.1f);
    f.y = Height(f.x, f.z);
    // Two more samples 0.1 away along x and z span the local surface. Their cross product points
    // down, (0, -0.01, 0) on level ground, hence the minus sign.
    const glm::vec3 normal = -glm::cross(r - p, f - p);
    return pillaredPos(normal, p, withPillar);
}

glm::vec3 PathCreator::pillaredPos(glm::vec3 normal, glm::vec3 point, bool withPillar) {
    const float size = engine::Random::Range(0.3f, 0.35f);
    engine::Transform* parent = nullptr;
    if (Mess::instance && Mess::instance->allSceneObjects) parent = Mess::instance->allSceneObjects->transform();
    engine::GameObject* pillar = pillarPref
                                     ? engine::Instantiate(pillarPref.Get(), point, glm::quat(1, 0, 0, 0), parent)
                                     : engine::GameObject::Create("Pillar", parent);
    engine::Transform* t = pillar->transform();
    // With size 0.3 and scale 7 the pillar is scaled by about 0.117: it sinks 0.08 below the
    // ground point, moves 0.35 across, and its anchor lies 2.31 above it along the normal.
    const float s = size * scale / pillarOriginalY;
    t->SetLocalScale(glm::vec3(s));

    // Up along the terrain normal, x horizontal across it. On a level patch the normal is
    // vertical and gives no across direction; the world x axis serves there.
    const glm::vec3 up = engine::Maths::NormalizedOrZero(normal);
    glm::vec3 across = engine::Maths::NormalizedOrZero({normal.z, 0.0f, -normal.x});
    if (across == glm::vec3(0.0f)) across = {1.0f, 0.0f, 0.0f};
    const glm::vec3 upAxis = up == glm::vec3(0.0f) ? glm::vec3(0.0f, 1.0f, 0.0f) : up;
    const glm::vec3 ahead = glm::cross(across, upAxis);
    t->SetRotation(glm::quat_cast(glm::mat3(across, upAxis, ahead)));

    glm::vec3 position = point - 0.1f * scale * s * upAxis;
    t->SetPosition(position);
    if (withPillar) pillars.emplace_back(pillar);
    else engine::Destroy(pillar);
    // The pillar stands a little to the side of the ground point; the anchor is above it.
    position += 3.0f * s * across;
    t->SetPosition(position);
    return position + (pillarOriginalY + 1.8f) * s * upAxis;
}

void PathCreator::CreatePath() {
    startPos = RandomPos(false, true);
    const glm::vec3 second = RandomPos(true, true);
    path = std::make_shared<BezierPath>(std::vector<glm::vec3>{startPos, glm::vec3(0.0f), glm::vec3(0.0f), second});
    // The two zero points only hold the places of the control points until this call sets them.
    path->AutoSetControlPoints(true);
    AddSegments(PathSegments());
    if (PathFollow::instance) PathFollow::instance->Adapt();
}

void PathCreator::AddSegments(int count) {
    assert(path && path->NumPoints() >= 2);
    for (int k = 0; k < count; ++k) {
        const auto& pts = path->points;
        const glm::vec3 last = pts[pts.size() - 1];
        // The last control point and the last anchor give the direction in which the curve ends.
        // Posing the frame there makes the next random step continue that heading.
        const glm::vec3 dir = engine::Maths::NormalizedOrZero(last - pts[pts.size() - 2]);
        cube->SetPosition(last);
        cube->SetRotation(engine::Maths::FromToRotation(transform()->right(), dir));
        path->AddSegment(RandomPos(true, true));
    }
}

void PathCreator::DeleteSegments(int count) {
    // CreatePath stands one pillar more than there are segments, and both counts then change
    // together, so the front pillar is the one at the front segment's start.
    assert(count <= static_cast<int>(pillars.size()) && count <= path->NumSegments());
    for (int k = 0; k < count; ++k) {
        objectsToDestroy.push_back(pillars[static_cast<size_t>(k)]);
        path->DeleteFirstSegment();
    }
    pillars.erase(pillars.begin(), pillars.begin() + count);
}

void PathCreator::Update() {
    for (const auto& h : objectsToDestroy)
        if (engine::GameObject* o = h.Get()) engine::Destroy(o);
    objectsToDestroy.clear();
}

void PathCreator::Clear() {
    if (cube) {
        cube->SetPosition(glm::vec3(0.0f));
        cube->SetRotation(glm::quat(1, 0, 0, 0));
    }
    for (const auto& h : pillars)
        if (engine::GameObject* o = h.Get()) engine::Destroy(o);
    pillars.clear();
    // Emptied in place rather than replaced, so other holders of the shared path see it empty too.
    if (path) path->points.clear();
    for (const auto& h : objectsToDestroy)
        if (engine::GameObject* o = h.Get()) engine::Destroy(o);
    objectsToDestroy.clear();
}

void PathCreator::Reflect(engine::Reflector& r) {
    r.Field("startPos", startPos);
    r.Field("widths", widths);
    r.Field("lengths", lengths);
    r.Field("pillarOriginalY", pillarOriginalY);
    r.Field("numSegments", path ? path->NumSegments() : 0);
    r.Ref("pillars", pillars);
    r.Ref("objectsToDestroy", objectsToDestroy);
}

}  // namespace game
