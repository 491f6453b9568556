/*
 * Holds a shared triangle mesh as a collider's shape and marks the shape for rebuilding when the
 * mesh is replaced.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Reflect.h"

namespace engine {

void MeshCollider::SetSharedMesh(std::shared_ptr<TriangleMesh> m) {
    mesh = std::move(m);
    MarkShapeDirty();
}

void MeshCollider::Reflect(Reflector& r) {
    // Without a mesh this reports 0 triangles and no heightfield.
    r.Field("triangles", mesh ? static_cast<int>(mesh->TriangleCount()) : 0);
    r.Field("heightfield", mesh && mesh->grid.has_value());
    r.Field("isTrigger", isTrigger());
}

}  // namespace engine
