/*
 * Assembles the track from templates and one live follower. The build step makes the small
 * templates first, since the path template's components point at them, then gives the manager the
 * path and registers a painter that recolours the road. The run screens later ask for the
 * components to enable or stop; these are looked up anew on each call, because the road builder is
 * found through the manager's live path.
 */
#include "game/scene/TrackScene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "game/data/TextureData.h"
#include "game/core/Mess.h"
#include "game/scene/ObjectCounts.h"
#include "game/track/PathCreator.h"
#include "game/track/PathFollow.h"
#include "game/track/RoadCreator.h"
#include "game/track/TrackModels.h"

namespace game {
namespace {

constexpr int roadTextureSize = 256;
// Shared by the template and the pillar count, which finds pillars by this exact name.
constexpr const char* pillarName = "Pillar";


engine::GameObject* PillarTemplate() {
    engine::GameObject* pillar = engine::SceneManager::CreateTemplate(pillarName);
    pillar->AddComponent<engine::MeshFilter>()->sharedMesh = TrackModels::Pillar();
    auto material = engine::Material::Create("Pillar");
    material->color = glm::vec4(0.93f, 0.93f, 0.95f, 1.0f);
    pillar->AddComponent<engine::MeshRenderer>()->SetMaterial(material);
    return pillar;
}

engine::GameObject* ColliderTemplate() {
    engine::GameObject* collider = engine::SceneManager::CreateTemplate("RoadCollider");
    collider->AddComponent<engine::BoxCollider>();
    auto* body = collider->AddComponent<engine::RigidBody>();
    // Kinematic and without gravity, so the physics step neither drops the collider nor pushes it
    // away; it moves only when code places it.
    body->SetKinematic(true);
    body->SetUseGravity(false);
    return collider;
}

RoadCreator* RoadOnPath() {
    const Mess* mess = Mess::instance;
    // Gives null until the manager exists and has its path, so callers must check the result.
    return mess && mess->path ? mess->path->GetComponent<RoadCreator>() : nullptr;
}

}  // namespace

engine::GameObject* TrackScene::Build(Mess& mess) {
    engine::GameObject* empty = engine::SceneManager::CreateTemplate("Empty");
    engine::GameObject* pillar = PillarTemplate();
    engine::GameObject* collider = ColliderTemplate();
    engine::GameObject* reference = engine::SceneManager::CreateTemplate("RoadReference");
    // This filter is kept in a variable because the road builder is pointed at it below to find
    // its reference piece.
    auto* referenceFilter = reference->AddComponent<engine::MeshFilter>();
    referenceFilter->sharedMesh = TrackModels::RoadPiece();

    // The path: at the origin and unrotated, since the road mesh is built in world space.
    engine::GameObject* pathPrefab = engine::SceneManager::CreateTemplate("Path");
    pathPrefab->AddComponent<engine::MeshFilter>();
    auto roadMaterial = engine::Material::Create("Road");
    roadMaterial->texture = engine::Texture::FromImage(TrackModels::RoadTexture(roadTextureSize, rimColor));
    // Every world paints the road its own way; the live road shares this texture.
    mess.worldPainters.push_back([texture = std::weak_ptr<engine::Texture>(roadMaterial->texture)](const TextureData& paint) {
        // The image is replaced inside the existing texture, so every material sharing it changes
        // at once. Assigning a new texture to the template's material would not reach those
        // already holding the old one.
        if (auto t = texture.lock()) t->SetImage(TrackModels::RoadTexture(roadTextureSize, paint.roadColor, paint.rimColor));
    });
    pathPrefab->AddComponent<engine::MeshRenderer>()->SetMaterial(roadMaterial);
    auto* creator = pathPrefab->AddComponent<PathCreator>();
    // The creators get templates here, not live objects; the path template must carry these links
    // before the manager copies it.
    creator->emptyPref = empty;
    creator->pillarPref = pillar;
    auto* road = pathPrefab->AddComponent<RoadCreator>();
    road->colliderPref = collider;
    road->roadRefFilter = referenceFilter;

    mess.pathPrefab = pathPrefab;
    mess.emptyPrefab = empty;

    // Unlike the objects above, the follower is created live in the scene, not as a template to
    // copy.
    engine::GameObject* follower = engine::GameObject::Create("PathFollower");
    follower->layer = engine::LayerMask::kPlayerPath;
    // Without gravity the body does not fall away from the path between moves.
    follower->AddComponent<engine::RigidBody>()->SetUseGravity(false);
    // Published as the scene is built: the manager's start-up order reaches it before its
    // own start runs.
    PathFollow::instance = follower->AddComponent<PathFollow>();
    mess.pathFollow = PathFollow::instance;

    ObjectCounts::Add("pillars", [] {
        return ObjectCounts::CountInScene([](const engine::GameObject& o) { return o.name == pillarName; });
    });
    return follower;
}

std::vector<engine::Component*> TrackScene::ComponentsToEnable() {
    std::vector<engine::Component*> out;
    if (PathFollow::instance) out.push_back(PathFollow::instance);
    return out;
}

std::vector<engine::Component*> TrackScene::ScriptsWithCoroutinesToStop() {
    std::vector<engine::Component*> out;
    if (PathFollow::instance) out.push_back(PathFollow::instance);
    // The road builder is added only when a path exists, so before the manager has started the
    // list holds the follower at most.
    if (RoadCreator* road = RoadOnPath()) out.push_back(road);
    return out;
}

}  // namespace game
