/*
 * Bends copies of one reference piece along the path and joins them into a single road mesh, with
 * a box collider per segment. AddSegment builds a segment in thatMesh, first as fractions along
 * the curve and then as positions, and appends it to the working buffer `mesh`; ApplyMesh copies
 * that buffer into the displayed mesh. The count lists and the collider list run in step, oldest
 * segment first, which lets UpdateRoad remove the front and build at the back. StartMe and then
 * SetPath must precede any build, and builds share scratch members, so they must not overlap in
 * time.
 */
#include "game/track/RoadCreator.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Maths.h"
#include "engine/core/Reflect.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "game/core/Mess.h"
#include "game/track/BezierPath.h"
#include "game/track/PathCreator.h"
#include "game/track/TrackFrame.h"
#include "game/track/TrackModels.h"
#include "game/world/RoadCorridor.h"

namespace game {

// ---- mesh data ---------------------------------------------------------------------------

void RoadCreator::newMeshThings::Add(const newMeshThings& newOne) {
    vertsPos.insert(vertsPos.end(), newOne.vertsPos.begin(), newOne.vertsPos.end());
    vertsPercHeight.insert(vertsPercHeight.end(), newOne.vertsPercHeight.begin(), newOne.vertsPercHeight.end());
    vertsPercWidth.insert(vertsPercWidth.end(), newOne.vertsPercWidth.begin(), newOne.vertsPercWidth.end());
    vertsPercLength.insert(vertsPercLength.end(), newOne.vertsPercLength.begin(), newOne.vertsPercLength.end());
    tris.insert(tris.end(), newOne.tris.begin(), newOne.tris.end());
    uvs.insert(uvs.end(), newOne.uvs.begin(), newOne.uvs.end());
}

void RoadCreator::newMeshThings::RepositionVerts(int startIndex, const glm::vec3* forwardsIn, const glm::vec3* points,
                                                 int count) {
    assert(startIndex >= 0 && startIndex + count <= VertexCount());
    for (int k = 0; k < count; ++k) {
        const auto idx = static_cast<size_t>(startIndex + k);
        const TrackFrame frame = TrackFrame::Of(forwardsIn[k]);
        // The width value runs from -1 to 1 across a centred piece: with a road width of 1.68, a
        // value of 1 lies 0.84 to the right of the curve. The points and forwards are counted from
        // the batch's start, the vertices from startIndex.
        vertsPos[idx] = points[k] + frame.right * (vertsPercWidth[idx] * roadWidth * 0.5f) +
                        frame.up * (vertsPercHeight[idx] * roadHeight);
    }
}

void RoadCreator::newMeshThings::RemoveFirstVertsAndUVs(int count) {
    assert(count >= 0 && count <= VertexCount());
    auto front = [count](auto& list) { list.erase(list.begin(), list.begin() + count); };
    front(vertsPos);
    front(vertsPercHeight);
    front(vertsPercLength);
    front(vertsPercWidth);
    front(uvs);
}

void RoadCreator::newMeshThings::RemoveLastTris(int count) {
    assert(count >= 0 && count <= static_cast<int>(tris.size()));
    tris.resize(tris.size() - static_cast<size_t>(count));
}

void RoadCreator::newMeshThings::Clear() {
    vertsPos.clear();
    vertsPercLength.clear();
    vertsPercWidth.clear();
    vertsPercHeight.clear();
    tris.clear();
    uvs.clear();
}

void RoadCreator::newMeshThings::Reserve(size_t verts, size_t indices) {
    vertsPos.reserve(verts);
    vertsPercLength.reserve(verts);
    vertsPercWidth.reserve(verts);
    vertsPercHeight.reserve(verts);
    uvs.reserve(verts);
    tris.reserve(indices);
}

// ---- reference piece ---------------------------------------------------------------------

void RoadCreator::StartMe() {
    filter = gameObject()->GetComponent<engine::MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<engine::MeshFilter>();
    roadLength = Mess::scale * 0.5f;
    roadWidth = Mess::scale * 0.24f;
    roadHeight = Mess::scale * 0.04f;
    segmentDelay = 1;
    meshCalculationDevisions = 4;
    vertsInSegment.clear();
    trisInSegment.clear();
    colliderObjects.clear();
    mesh.Clear();
    RoadCorridor::Clear();
    // Uses the same 1.3 factor as the box collider, so the cleared strip and the collider are
    // equally wide: at a scale of 7, 1.092 to each side.
    RoadCorridor::halfWidth = roadWidth * 1.3f * 0.5f;

    std::shared_ptr<engine::Mesh> reference = roadRefFilter ? roadRefFilter->sharedMesh : nullptr;
    if (!reference || reference->vertexCount() == 0 || reference->triangles().empty()) {
        engine::Log::Info("RoadCreator: no reference road piece set; using the built-in piece");
        reference = TrackModels::RoadPiece();
    }
    SetReference(*reference);
}

void RoadCreator::SetReference(const engine::Mesh& reference) {
    roadRefVerts = reference.vertices();
    roadRefTriangles.assign(reference.triangles().begin(), reference.triangles().end());
    roadRefUVs = reference.uv();
    // RemoveFirstVertsAndUVs cuts the same count from all vertex lists, so there must be one
    // coordinate per vertex even when the piece has none.
    if (roadRefUVs.size() != roadRefVerts.size()) roadRefUVs.assign(roadRefVerts.size(), glm::vec2(0.0f));
    glm::vec3 lo(0.0f), hi(0.0f);
    // Starting from a real vertex keeps the origin out of the bounds of a piece that lies away
    // from it.
    if (!roadRefVerts.empty()) lo = hi = roadRefVerts.front();
    for (glm::vec3 v : roadRefVerts) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    const glm::vec3 s = hi - lo;
    // A flat or empty piece would divide by zero below: give it a unit extent instead.
    roadRefLength = s.z > 0.0f ? s.z : 1.0f;
    roadRefWidth = s.x > 0.0f ? s.x : 1.0f;
    roadRefHeight = s.y;
    if (s.x <= 0.0f || s.z <= 0.0f) engine::Log::Info("RoadCreator: reference road piece has no width or length");

    // Size the road's buffers once: a live road holds some 20 segments' worth of pieces.
    const size_t piecesPerSegment = 20;
    const size_t segments = 12;
    mesh.Reserve(roadRefVerts.size() * piecesPerSegment * segments, roadRefTriangles.size() * piecesPerSegment * segments);
    thatMesh.Reserve(roadRefVerts.size() * piecesPerSegment, roadRefTriangles.size() * piecesPerSegment);
}

void RoadCreator::AppendPiece(newMeshThings& into, float startValue, int trisAddition) const {
    for (int t : roadRefTriangles) into.tris.push_back(t + trisAddition);
    into.uvs.insert(into.uvs.end(), roadRefUVs.begin(), roadRefUVs.end());
    const float length = curveLength > 0.0f ? curveLength : 1.0f;
    for (glm::vec3 v : roadRefVerts) {
        // These copies only give the list its size; RepositionVerts overwrites them with places on
        // the curve.
        into.vertsPos.push_back(v);
        // Maps the piece's z extent onto roadLength and turns it into a fraction of the curve.
        // With a road length of 3.5, a start of 7 and a curve of 45, the piece's middle gets (7 +
        // 1.75) / 45 = 0.194. curveLength must therefore be set beforehand.
        into.vertsPercLength.push_back((startValue + roadLength * (v.z + roadRefLength / 2.0f) / roadRefLength) / length);
        into.vertsPercWidth.push_back(v.x / (roadRefWidth / 2.0f));
        // Puts the top of a centred piece at 0, level with the curve, and the rest below it. The
        // value is not divided by the piece's height, so a piece of height 1 runs from 0 to -1.
        into.vertsPercHeight.push_back(v.y + roadRefHeight / 2.0f - roadRefHeight);
    }
}

RoadCreator::newMeshThings RoadCreator::adaptedMesh(float startValue, int trisAddition) const {
    newMeshThings piece;
    AppendPiece(piece, startValue, trisAddition);
    return piece;
}

// ---- segment building --------------------------------------------------------------------

void RoadCreator::SetPath() {
    // A new road has no gap or overhang from an earlier segment to carry on.
    distanceLastPointToPillar = 0.0f;
    // The path creator on this object owns the path; the road reads the same one.
    auto* pc = gameObject()->GetComponent<PathCreator>();
    path = pc ? pc->path : nullptr;
    if (TrackPlacement* placing = placement.Get()) placing->SetMeOnFire();
}

// The points are taken by value because the routine outlives the call: a reference could be gone
// after the first wait.
engine::Routine RoadCreator::AddSegment(int seg, std::vector<glm::vec3> newPoints, SegmentType segmentType,
                                        bool immediately) {
    engine::Handle<RoadCreator> self(this);
    if (!path || seg < 0 || seg >= path->NumSegments()) {
        engine::Log::Info("RoadCreator: no segment {} to build", seg);
        co_return;
    }
    const int vertsPerPiece = static_cast<int>(roadRefVerts.size());
    curveLength = path->CalculateCurveLength(seg);
    // Only whole pieces are laid and the difference is carried over. A curve of 45 with pieces of
    // 3.5 takes 12, covering 42, and leaves -3; the next segment then starts 3 before its own
    // curve and closes the gap. An equal second curve takes 13 pieces and leaves -2.5.
    roadsInThisSegment = (curveLength - distanceLastPointToPillar) / roadLength;
    const int n = std::max(1, static_cast<int>(roadsInThisSegment));
    thatMesh.Clear();
    // The new indices are offset by the vertices already in the buffer. This is read before the
    // waits, so `mesh` must not change until the segment is added.
    const int k = mesh.VertexCount();
    for (int j = 0; j < n; ++j) AppendPiece(thatMesh, distanceLastPointToPillar + roadLength * j, k + j * vertsPerPiece);
    path->CalculatePointsOnCurve(seg, thatMesh.vertsPercLength, segmentType, pathPoints);

    if (!immediately) {
        co_await engine::WaitFrame{};
        // The object may be destroyed or lose its path during the wait, so both are tested again
        // before use.
        if (!self || !path) co_return;
    }
    path->CalculateForwards(seg, pathPoints, thatMesh.vertsPercLength, forwards);
    if (immediately) {
        thatMesh.RepositionVerts(0, forwards, pathPoints);
    } else {
        co_await engine::WaitFrame{};
        if (!self) co_return;
        const int count = static_cast<int>(pathPoints.size());
        // The vertices are placed over several frames to spread the work. The division drops a
        // remainder, which the last part takes: 106 vertices in 4 parts give 26, 26, 26 and 28.
        pointsPerPart = count / meshCalculationDevisions;
        for (i = 0; i < meshCalculationDevisions - 1; ++i) {
            const int start = pointsPerPart * i;
            thatMesh.RepositionVerts(start, forwards.data() + start, pathPoints.data() + start, pointsPerPart);
            co_await engine::WaitFrame{};
            if (!self) co_return;
        }
        const int start = pointsPerPart * (meshCalculationDevisions - 1);
        thatMesh.RepositionVerts(start, forwards.data() + start, pathPoints.data() + start, count - start);
        co_await engine::WaitFrame{};
        if (!self) co_return;
    }

    BuildCollider();
    // The collider is a straight box along the chord: plants beside a bend or over the road
    // are cleared along the segment's own curve instead.
    RoadCorridor::AddSegment(pathPoints);
    RoadCorridor::ClearPlantsAlongNewest();
    distanceLastPointToPillar = distanceLastPointToPillar + roadLength * static_cast<float>(n) - curveLength;
    vertsInSegment.push_back(thatMesh.VertexCount());
    trisInSegment.push_back(static_cast<int>(thatMesh.tris.size()));
    mesh.Add(thatMesh);

    const bool placeObjects = segmentType == SegmentType::normal;
    if (TrackPlacement* placer = placement.Get()) {
        engine::RoutineRef placing = StartRoutine(placer->PlaceObjects(std::move(newPoints), 0, placeObjects));
        co_await placing;
    } else {
        // Placement puts everything at once and waits a frame; keep that beat without it.
        co_await engine::WaitFrame{};
    }
}

void RoadCreator::BuildCollider() {
    engine::GameObject* c = nullptr;
    if (colliderPref) {
        c = engine::Instantiate(colliderPref.Get(), transform());
    } else {
        c = engine::GameObject::Create("RoadCollider", transform());
        auto* body = c->AddComponent<engine::RigidBody>();
        // Kinematic and without gravity, so the collider stays where it is placed.
        body->SetKinematic(true);
        body->SetUseGravity(false);
    }
    c->layer = engine::LayerMask::kRoad;
    const glm::vec3 first = pathPoints.front();
    const glm::vec3 d = pathPoints.back() - first;
    auto* box = c->GetComponent<engine::BoxCollider>();
    if (!box) box = c->AddComponent<engine::BoxCollider>();
    box->SetSize({roadWidth * 1.3f, roadHeight, glm::length(d)});
    // The box is centred on its transform, so it goes to the middle of the chord and is turned to
    // lay its z length along it.
    c->transform()->SetPosition(first + d * 0.5f);
    c->transform()->SetRotation(engine::Maths::LookRotation(d));
    colliderObjects.emplace_back(c);
}

// ---- hand-over ---------------------------------------------------------------------------

engine::Routine RoadCreator::UpdateRoad(std::vector<glm::vec3> newPoints, SegmentType segmentType) {
    engine::Handle<RoadCreator> self(this);
    DeleteSegment();
    co_await engine::WaitFrame{};
    if (!self || !path) co_return;
    // With a delay of 1 this is the last segment but one: of six, index 4. It has to match the
    // segment PathFollow sampled newPoints from.
    engine::RoutineRef building =
        StartRoutine(AddSegment(path->NumSegments() - segmentDelay - 1, std::move(newPoints), segmentType, false));
    co_await building;
    if (!self) co_return;
    // The displayed mesh is a separate copy, so it keeps the old road until this point and then
    // changes in one go.
    ApplyMesh();
}

void RoadCreator::DeleteSegment() {
    if (vertsInSegment.empty()) return;
    mesh.RemoveFirstVertsAndUVs(vertsInSegment.front());
    vertsInSegment.erase(vertsInSegment.begin());
    // All pieces repeat one index pattern, so after the front vertices go, the leading indices
    // already fit those that moved down. With 8 vertices per piece and segments of 2 and 3 pieces,
    // 16 vertices leave; dropping the last 2 pieces' indices keeps those for vertices 0 to 23.
    mesh.RemoveLastTris(trisInSegment.front());
    trisInSegment.erase(trisInSegment.begin());
    if (!colliderObjects.empty()) {
        if (engine::GameObject* c = colliderObjects.front().Get()) engine::Destroy(c);
        colliderObjects.erase(colliderObjects.begin());
    }
    RoadCorridor::RemoveFirst();
    if (TrackPlacement* placing = placement.Get()) placing->DeleteLastObjects();
}

void RoadCreator::ApplyMesh() {
    if (!filter) return;
    // A fresh mesh is filled on each call and then replaces the filter's, so the previous one is
    // not altered while it is still held elsewhere.
    auto shown = engine::Mesh::Create("Road");
    shown->SetVertices(mesh.vertsPos);
    indexBuffer.assign(mesh.tris.begin(), mesh.tris.end());
    shown->SetTriangles(indexBuffer);
    shown->SetUVs(mesh.uvs);
    filter->sharedMesh = shown;
    shown->RecalculateNormals();
}

std::shared_ptr<engine::Mesh> RoadCreator::ShownMesh() const { return filter ? filter->sharedMesh : nullptr; }

// ---- upkeep ------------------------------------------------------------------------------

void RoadCreator::LateUpdate() {
    timeSleeping += engine::Time::deltaTime;
    if (timeSleeping < maxTimeSleeping) return;
    // Once the interval is up, the bodies on the segment colliders are woken together and the
    // count starts again; a collider without a body is passed over.
    for (const auto& h : colliderObjects)
        if (engine::GameObject* c = h.Get())
            if (auto* body = c->GetComponent<engine::RigidBody>()) body->WakeUp();
    timeSleeping = 0.0f;
}

void RoadCreator::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.gameObject && collision.gameObject->CompareTag("Vegetation")) engine::Destroy(collision.gameObject);
}

void RoadCreator::Clear() {
    vertsInSegment.clear();
    trisInSegment.clear();
    // The displayed mesh is emptied along with the working buffer, otherwise the old road would
    // stay visible. The carried distance is left alone, as SetPath resets it for the next road.
    if (filter && filter->sharedMesh) filter->sharedMesh->Clear();
    for (const auto& h : colliderObjects)
        if (engine::GameObject* c = h.Get()) engine::Destroy(c);
    colliderObjects.clear();
    mesh.Clear();
    RoadCorridor::Clear();
}

void RoadCreator::OnDestroy() {
    path = nullptr;
    // The corridor is static and would outlive this object, so its segments are removed here.
    RoadCorridor::Clear();
}

void RoadCreator::Reflect(engine::Reflector& r) {
    r.Field("roadLength", roadLength);
    r.Field("roadWidth", roadWidth);
    r.Field("roadHeight", roadHeight);
    r.Field("distanceLastPointToPillar", distanceLastPointToPillar);
    r.Field("vertsInSegment", vertsInSegment);
    r.Field("trisInSegment", trisInSegment);
    // Counts the working buffer, which differs from the displayed mesh while a hand-over is under
    // way.
    r.Field("vertexCount", mesh.VertexCount());
    r.Field("indexCount", static_cast<int>(mesh.tris.size()));
    r.Ref("colliderObjects", colliderObjects);
}

}  // namespace game
