/*
 * Turns each plant definition of a world into a template object, then resolves the plant names in
 * the vegetation tables to those templates. The template's transform doubles as data:
 * VegetationHandler reads its height and tilt when it places copies.
 */
#include "game/world/PlantTemplates.h"

#include <map>

#include "engine/core/Maths.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/world/PlantMeshes.h"
#include "game/world/Vegetation.h"

namespace game {

namespace {

engine::GameObject* MakeTemplate(const std::string& worldName, const PlantDef& def) {
    engine::GameObject* go = engine::SceneManager::CreateTemplate(worldName + "/" + def.name);
    go->tag = PlantTemplates::kTag;
    go->isStatic = true;
    // Placement adds this height to the ground hit, so an offset of -0.1 sinks a copy 0.1 below
    // the surface.
    go->transform()->SetLocalPosition(glm::vec3(0.0f, def.heightOffset, 0.0f));
    go->transform()->SetLocalRotation(engine::Maths::Euler(PlantTemplates::kTemplateTilt, 0.0f, 0.0f));
    go->transform()->SetLocalScale(glm::vec3(def.size));

    std::shared_ptr<engine::Mesh> mesh = PlantMeshes::Build(def);
    go->AddComponent<engine::MeshFilter>()->sharedMesh = mesh;
    auto material = engine::Material::Create(def.name);
    material->useVertexColor = true;
    material->lit = !def.glow;
    material->enableInstancing = true;
    material->detail = true;  // far plants may go first when the drawing is cut back
    go->AddComponent<engine::MeshRenderer>()->SetMaterial(material);
    auto* box = go->AddComponent<engine::BoxCollider>();
    // The box takes the mesh's bounds before tilt and scale; RoadCorridor::PlantReach applies both
    // when it measures the canopy.
    const engine::Bounds& b = mesh->bounds();
    box->SetSize(b.size());
    box->SetCenter(b.center);
    go->AddComponent<Vegetation>();
    return go;
}

}  // namespace

void PlantTemplates::Build(Data& world) {
    std::map<std::string, engine::Handle<engine::GameObject>> byName;
    // Of definitions sharing a name, the last one wins, since the map entry is overwritten.
    for (const PlantDef& def : world.plants) byName[def.name] = MakeTemplate(world.displayedName, def);
    VegetationData& v = world.vegetationData;
    for (auto* list : {&v.twoSortVegetation, &v.multiSortVegetation, &v.floorBasedVegetationFirst,
                       &v.floorBasedVegetationSecond, &v.floorBasedVegetationThird})
        for (PlantRef& ref : *list) {
            auto it = byName.find(ref.kind);
            // An unknown kind leaves its reference as it was, and a reference already filled keeps
            // its plant.
            if (it != byName.end() && !ref.plant) ref.plant = it->second;
        }
}

}  // namespace game
