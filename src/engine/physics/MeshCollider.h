// A collider over a shared triangle mesh in its object's frame (terrain chunks, obstacle
// models). A mesh that is a regular height grid becomes a heightfield, which builds in
// microseconds; any other mesh gets a triangle tree, built once per mesh and shared.
// Mesh colliders are static or move with a kinematic body; on a dynamic body they take
// part in contacts but add nothing to its mass.
#pragma once
#include <memory>

#include "engine/core/TriangleMesh.h"
#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public ColliderT<MeshCollider> {
    BEATROLL_COMPONENT(MeshCollider)
    const std::shared_ptr<TriangleMesh>& sharedMesh() const { return mesh; }
    // Null or an empty mesh leaves the collider without a shape (it touches nothing).
    void SetSharedMesh(std::shared_ptr<TriangleMesh> m);

    Kind kind() const override { return Kind::Mesh; }
    void Reflect(Reflector& r) override;

private:
    std::shared_ptr<TriangleMesh> mesh;
};

}  // namespace engine
