// Draws the mesh of the MeshFilter on its object with a material, while enabled and active.
// Copies of one mesh with one instancing material are drawn together in one instanced draw.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Bounds.h"
#include "engine/render/Material.h"

namespace engine {

class MeshFilter;
class Mesh;

class MeshRenderer : public ComponentT<MeshRenderer> {
    BEATROLL_COMPONENT(MeshRenderer)
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer& other);
    ~MeshRenderer() override;

    std::shared_ptr<Material> sharedMaterial;
    // A copy of the shared material that only this renderer uses, made on first call.
    std::shared_ptr<Material> material();
    void SetMaterial(std::shared_ptr<Material> m) { sharedMaterial = std::move(m); }

    // The mesh of the MeshFilter on this object, or null.
    Mesh* mesh() const;
    // The mesh's box in world space (empty at the object's position without a mesh).
    Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;

    // Every renderer that is enabled on an active object, in no particular order.
    static const std::vector<MeshRenderer*>& Active();

private:
    void Register();
    void Unregister();
    bool ownsMaterialCopy = false;
    int registryIndex = -1;
};

}  // namespace engine
