// Lays the road's centre line over the terrain: a new Bezier path from the world origin,
// anchors appended ahead at random steps, each on a pillar standing along the terrain normal.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "game/core/RunPart.h"

namespace game {

class BezierPath;

class PathCreator : public engine::ComponentT<PathCreator>, public PathMaker {
    BEATROLL_COMPONENT(PathCreator)

    // Fewest segments a road may have: the follower looks one segment past the entered one.
    static constexpr int minPathSegments = 3;

    std::shared_ptr<BezierPath> path;
    // Set in the scene.
    engine::Handle<engine::GameObject> emptyPref;
    engine::Handle<engine::GameObject> pillarPref;

    std::array<float, 2> widths{0.0f, 4.9f};
    std::array<float, 2> lengths{42.0f, 49.0f};
    float pillarOriginalY = 18.0f;
    engine::Handle<engine::Transform> cube;
    std::vector<engine::Handle<engine::GameObject>> pillars;
    float scale = 7.0f;
    glm::vec3 startPos{0.0f};
    std::vector<engine::Handle<engine::GameObject>> objectsToDestroy;

    // Terrain surface height under (x, z). Empty: the current world's height field.
    std::function<float(float x, float z)> heightAt;
    // Road length in segments when no world is loaded.
    int fallbackPathSegments = 5;

    void Update() override;
    void Reflect(engine::Reflector& r) override;

    void StartMe() override;
    void CreatePath() override;
    void AddSegments(int count);
    void DeleteSegments(int count);
    void Clear() override;
    glm::vec3 RandomPos(bool withOffset = true, bool withPillar = true);
    glm::vec3 ranFlatPos();
    glm::vec3 pillaredPos(glm::vec3 normal, glm::vec3 point, bool withPillar);
    float Border(float refPos, float side1, float side2) const {
        return side1 + (side2 - side1) * (refPos - lengths[0]) / (lengths[1] - lengths[0]);
    }

    float Height(float x, float z) const;
    // The current world's height field (0 without a world).
    static float TerrainHeight(float x, float z);
    // The current world's road length in segments, at least minPathSegments.
    int PathSegments() const;
};

}  // namespace game
