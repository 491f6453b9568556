// Holds the mesh that the MeshRenderer on the same object draws.
// The mesh is shared: several filters and colliders may hold the same one.
#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter : public ComponentT<MeshFilter> {
    BEATROLL_COMPONENT(MeshFilter)
    std::shared_ptr<Mesh> sharedMesh;

    // The mesh, made on first use if there is none (so it can be filled in place).
    std::shared_ptr<Mesh> mesh() {
        if (!sharedMesh) sharedMesh = Mesh::Create();
        return sharedMesh;
    }
};

}  // namespace engine
