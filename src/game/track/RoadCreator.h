// The visible road: copies of one reference piece laid back to back along the live
// segments of the path, bent onto the curve, one box collider per segment; kept in step
// with the follower's hand-over over several frames.
//
// Sections: mesh data (newMeshThings), reference piece, segment building, hand-over, upkeep.
#pragma once
#include <memory>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "game/track/SegmentType.h"
#include "game/track/TrackLinks.h"
#include "game/core/RunPart.h"

namespace engine {
class Mesh;
class MeshFilter;
struct Collision;
}  // namespace engine

namespace game {

class BezierPath;

class RoadCreator : public engine::ComponentT<RoadCreator>, public RoadMaker {
    BEATROLL_COMPONENT(RoadCreator)

    // Six parallel lists: one segment under construction, or the whole road.
    class newMeshThings {
    public:
        std::vector<glm::vec3> vertsPos;
        std::vector<float> vertsPercLength;  // curve parameter in its segment (may pass 0 or 1)
        std::vector<float> vertsPercWidth;   // −1 … 1 across the piece
        std::vector<float> vertsPercHeight;  // y − refHeight / 2, reference units
        std::vector<int> tris;               // into the whole road's vertex list
        std::vector<glm::vec2> uvs;

        // Appends the other's lists; indices are not shifted.
        void Add(const newMeshThings& newOne);
        // Moves count vertices from startIndex onto the curve points in their frames.
        void RepositionVerts(int startIndex, const glm::vec3* forwards, const glm::vec3* points, int count);
        void RepositionVerts(int startIndex, const std::vector<glm::vec3>& forwards, const std::vector<glm::vec3>& points) {
            RepositionVerts(startIndex, forwards.data(), points.data(), static_cast<int>(points.size()));
        }
        void RemoveFirstVertsAndUVs(int count);
        void RemoveLastTris(int count);
        void Clear();
        void Reserve(size_t verts, size_t indices);
        int VertexCount() const { return static_cast<int>(vertsPos.size()); }
    };

    // Set in the scene.
    engine::Handle<engine::GameObject> colliderPref;       // box collider and rigid body on its root
    engine::Handle<engine::MeshFilter> roadRefFilter;      // the reference road piece
    Link<TrackPlacement> placement;                        // puts and removes the objects

    float roadLength = 3.5f;
    static inline float roadWidth = 1.68f;
    static inline float roadHeight = 0.28f;
    engine::Handle<engine::MeshFilter> filter;
    static inline std::shared_ptr<BezierPath> path;
    newMeshThings mesh;
    float roadsInThisSegment = 0.0f;
    float curveLength = 0.0f;
    float distanceLastPointToPillar = 0.0f;
    int segmentDelay = 1;
    std::vector<int> vertsInSegment;
    std::vector<int> trisInSegment;
    std::vector<int> roadRefTriangles;
    std::vector<glm::vec2> roadRefUVs;
    std::vector<glm::vec3> roadRefVerts;
    float roadRefLength = 1.0f;
    float roadRefHeight = 1.0f;
    float roadRefWidth = 1.0f;
    int meshCalculationDevisions = 4;
    std::vector<engine::Handle<engine::GameObject>> colliderObjects;
    float maxTimeSleeping = 0.5f;
    float timeSleeping = 0.0f;

    void OnDestroy() override;
    void LateUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    void Reflect(engine::Reflector& r) override;

    void StartMe() override;
    // Takes the reference piece from a mesh (its bounding box gives the piece's size).
    void SetReference(const engine::Mesh& reference);
    void SetPath();
    engine::Routine AddSegment(int seg, std::vector<glm::vec3> newPoints, SegmentType segmentType,
                               bool immediately = true);
    engine::Routine UpdateRoad(std::vector<glm::vec3> newPoints, SegmentType segmentType);
    void DeleteSegment();
    newMeshThings adaptedMesh(float startValue, int trisAddition) const;
    // Same piece appended to `into` (no temporary lists).
    void AppendPiece(newMeshThings& into, float startValue, int trisAddition) const;
    void ApplyMesh();
    void Clear() override;

    // The mesh shown last by ApplyMesh (null before).
    std::shared_ptr<engine::Mesh> ShownMesh() const;
    // The segment under construction (for inspection).
    const newMeshThings& Building() const { return thatMesh; }

private:
    // Working values of the segment being built, kept so their buffers are reused.
    newMeshThings thatMesh;
    std::vector<glm::vec3> pathPoints;
    std::vector<glm::vec3> forwards;
    int pointsPerPart = 0;
    int i = 0;
    std::vector<uint32_t> indexBuffer;  // the road's triangles as the mesh takes them

    void BuildCollider();
};

}  // namespace game
