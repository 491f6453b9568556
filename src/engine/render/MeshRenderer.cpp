/*
 * Keeps the list of enabled mesh renderers that the Renderer walks for each camera, and finds each
 * one's mesh and world box through its object. OnEnable and OnDisable maintain the list;
 * registryIndex is both the membership flag and the place in it.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

namespace engine {

namespace {
std::vector<MeshRenderer*>& Registry() {
    static std::vector<MeshRenderer*> list;
    return list;
}
}  // namespace

// registryIndex and ownsMaterialCopy keep their defaults, so the copy registers itself and makes
// its own material when asked.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : ComponentT<MeshRenderer>(other), sharedMaterial(other.sharedMaterial) {}

MeshRenderer::~MeshRenderer() { Unregister(); }

const std::vector<MeshRenderer*>& MeshRenderer::Active() { return Registry(); }

void MeshRenderer::Register() {
    if (registryIndex >= 0) return;
    registryIndex = static_cast<int>(Registry().size());
    Registry().push_back(this);
}

void MeshRenderer::Unregister() {
    if (registryIndex < 0) return;
    auto& list = Registry();
    // Swap with the last entry: O(1) for the thousands of plants that come and go.
    list[static_cast<size_t>(registryIndex)] = list.back();
    // The moved entry must learn its place: removing A from A B C puts C at 0. If this is the last
    // entry it gets its own index back, which is cleared below.
    list[static_cast<size_t>(registryIndex)]->registryIndex = registryIndex;
    list.pop_back();
    registryIndex = -1;
}

void MeshRenderer::OnEnable() { Register(); }
void MeshRenderer::OnDisable() { Unregister(); }

std::shared_ptr<Material> MeshRenderer::material() {
    if (!ownsMaterialCopy) {
        sharedMaterial = sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
        ownsMaterialCopy = true;
    }
    return sharedMaterial;
}

Mesh* MeshRenderer::mesh() const {
    GameObject* go = gameObject();
    if (!go) return nullptr;
    MeshFilter* filter = go->GetComponent<MeshFilter>();
    // Reads sharedMesh, not mesh(), so that asking creates no empty mesh.
    return filter ? filter->sharedMesh.get() : nullptr;
}

Bounds MeshRenderer::bounds() const {
    Transform* t = transform();
    Mesh* m = mesh();
    if (!t) return m ? m->bounds() : Bounds{};
    if (!m) return Bounds{t->position(), glm::vec3(0.0f)};
    return m->bounds().Transformed(t->localToWorldMatrix());
}

}  // namespace engine
