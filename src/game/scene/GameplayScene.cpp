#include "game/scene/GameplayScene.h"

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/audio/AudioHandler.h"
#include "game/camera/ThatCam.h"
#include "game/core/Menu.h"
#include "game/core/Mess.h"
#include "game/gameplay/AutoPlayer.h"
#include "game/gameplay/BeatMeter.h"
#include "game/gameplay/Collectible.h"
#include "game/gameplay/GameplayModels.h"
#include "game/gameplay/PlacingHandler.h"
#include "game/gameplay/Player.h"
#include "game/gameplay/PlayerShadow.h"
#include "game/gameplay/RotatingConsumable.h"
#include "game/gameplay/Slap.h"
#include "game/gameplay/Slide.h"
#include "game/gameplay/Spin.h"
#include "game/gameplay/Static.h"
#include "game/gameplay/Swing.h"
#include "game/gameplay/TouchControl.h"
#include "game/gameplay/TouchDetector.h"
#include "game/scene/GameScene.h"
#include "game/scene/GameplayHud.h"
#include "game/scene/ObjectCounts.h"
#include "game/track/PathFollow.h"
#include "game/track/RoadCreator.h"
#include "game/ui/ScoreText.h"
#include "game/ui/TimedDestroyer.h"
#include "game/world/EndlessTerrain.h"
#include "game/data/TextureData.h"
#include "game/scene/FindInScene.h"

namespace game {
namespace {

using engine::GameObject;

std::shared_ptr<engine::Material> Paint(glm::vec3 colour, float gloss = 0.2f) {
    auto m = engine::Material::Create();
    m->color = glm::vec4(colour, 1.0f);
    m->glossiness = gloss;
    m->specular = gloss;
    return m;
}

// A template part: a child in the template store with a mesh and its paint.
GameObject* Part(const char* name, GameObject* parent, std::shared_ptr<engine::Mesh> mesh,
                 std::shared_ptr<engine::Material> material, glm::vec3 position = glm::vec3(0.0f)) {
    GameObject* go = GameObject::CreateIn(name, parent ? parent->transform() : nullptr, std::make_unique<engine::Transform>(),
                                          engine::SceneManager::Templates());
    go->transform()->SetLocalPosition(position);
    if (mesh) {
        go->AddComponent<engine::MeshFilter>()->sharedMesh = std::move(mesh);
        go->AddComponent<engine::MeshRenderer>()->sharedMaterial = std::move(material);
    }
    return go;
}

void Blocking(GameObject* go, glm::vec3 size, glm::vec3 centre = glm::vec3(0.0f)) {
    go->tag = "Obstacle";
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->SetSize(size);
    box->SetCenter(centre);
}

}  // namespace

GameplayScene::Templates GameplayScene::MakeTemplates() {
    Templates t;
    // Obstacles start in the default warning colour; the current world repaints them.
    const auto warning = Paint(TextureData{}.obstacleColor);
    t.warning = warning;
    const auto dark = Paint({0.25f, 0.22f, 0.24f});

    // Slap: a hub at ball height with an arm reaching to the road's edge (1 unit = half the road).
    t.slap = engine::SceneManager::CreateTemplate("Slap");
    auto* slap = t.slap->AddComponent<Slap>();
    slap->originalLength = 1.0f;
    GameObject* hub = Part("Hub", t.slap, GameplayModels::Cylinder(0.1f, 0.0f, 0.26f), dark);
    Blocking(hub, {0.2f, 0.26f, 0.2f}, {0.0f, 0.13f, 0.0f});
    GameObject* arm = Part("Arm", t.slap, GameplayModels::Box({0.12f, 1.0f, 0.12f}, {0.0f, 0.5f, 0.0f}), warning, {0.0f, 0.16f, 0.0f});
    Blocking(arm, {0.12f, 1.0f, 0.12f}, {0.0f, 0.5f, 0.0f});
    slap->childTransform = arm->transform();

    // Slide and Static: a block half the road wide (its z runs across the road once turned).
    const glm::vec3 block{10.0f, 14.0f, 34.3f};
    t.slide = engine::SceneManager::CreateTemplate("Slide");
    t.slide->AddComponent<Slide>()->originalSize = block;
    t.slide->AddComponent<engine::MeshFilter>()->sharedMesh = GameplayModels::Box(block);
    t.slide->AddComponent<engine::MeshRenderer>()->sharedMaterial = warning;
    Blocking(t.slide, block);
    t.staticBlock = engine::SceneManager::CreateTemplate("Static");
    t.staticBlock->AddComponent<Static>()->originalSize = block;
    t.staticBlock->AddComponent<engine::MeshFilter>()->sharedMesh = GameplayModels::Box(block);
    t.staticBlock->AddComponent<engine::MeshRenderer>()->sharedMaterial = warning;
    Blocking(t.staticBlock, block);

    // Spin: a cylinder whose radius covers half the road, with a fin that shows the turn.
    t.spin = engine::SceneManager::CreateTemplate("Spin");
    auto* spin = t.spin->AddComponent<Spin>();
    spin->cylinderRadius = 17.0f;
    spin->originalSize = {34.0f, 14.0f, 34.0f};
    Blocking(t.spin, {29.0f, 14.0f, 29.0f});
    GameObject* cylinder = Part("Cylinder", t.spin, GameplayModels::Cylinder(17.0f, -7.0f, 7.0f, 20), warning);
    Part("Fin", cylinder, GameplayModels::Box({34.5f, 4.0f, 3.0f}, {0.0f, 7.0f, 0.0f}), dark);
    spin->cylinder = cylinder->transform();

    // Swing: posts outside the road edges under a bar; the log pivots at ball height and
    // lies across one half of the road at either end of its swing.
    const glm::vec3 frame{20.0f, 100.0f, 130.0f};
    t.swing = engine::SceneManager::CreateTemplate("Swing");
    auto* swing = t.swing->AddComponent<Swing>();
    swing->originalSize = frame;
    for (float x : {-66.0f, 66.0f}) Part("Post", t.swing, GameplayModels::Box({5.0f, 100.0f, 5.0f}), dark, {x, 0.0f, 0.0f});
    Part("Bar", t.swing, GameplayModels::Box({137.0f, 5.0f, 5.0f}), dark, {0.0f, 50.0f, 0.0f});
    Part("Rope", t.swing, GameplayModels::Box({1.2f, 90.0f, 1.2f}, {0.0f, 45.0f, 0.0f}), dark, {0.0f, -40.4f, 0.0f});
    GameObject* log = Part("Log", t.swing, GameplayModels::Box({8.0f, 60.0f, 12.0f}, {0.0f, -30.0f, 0.0f}), warning,
                           {0.0f, -40.4f, 0.0f});
    Blocking(log, {8.0f, 60.0f, 12.0f}, {0.0f, -30.0f, 0.0f});
    swing->log = log->transform();

    // A shard: a small cube thrown by the burst; it removes itself after a while.
    t.shard = engine::SceneManager::CreateTemplate("Shard");
    t.shard->AddComponent<engine::MeshFilter>()->sharedMesh = GameplayModels::Box({1.0f, 1.0f, 1.0f});
    t.shard->AddComponent<engine::MeshRenderer>()->sharedMaterial = Paint({1.0f, 0.8f, 0.2f}, 0.6f);
    auto* shardBody = t.shard->AddComponent<engine::RigidBody>();
    shardBody->SetMass(0.0002f);
    t.shard->AddComponent<TimedDestroyer>()->times = {1.5f, 2.5f};

    auto collectible = [&](const char* name, const char* tag, std::shared_ptr<engine::Mesh> mesh, glm::vec3 colour) {
        GameObject* root = engine::SceneManager::CreateTemplate(name);
        root->tag = tag;
        root->layer = engine::LayerMask::kCollectable;
        auto* c = root->AddComponent<Collectible>();
        c->originalSize = {1.0f, 1.0f, 0.2f};
        c->sizeMultiplier = 6.0f;
        c->shatterPref = t.shard;
        auto* trigger = root->AddComponent<engine::SphereCollider>();
        trigger->SetTrigger(true);
        trigger->SetRadius(1.0f);
        GameObject* model = Part("Model", root, std::move(mesh), Paint(colour, 0.7f));
        model->AddComponent<RotatingConsumable>();
        return root;
    };
    t.coin = collectible("Coin", "Coin", GameplayModels::Coin(), {1.0f, 0.78f, 0.18f});
    t.gem = collectible("Gem", "Gem", GameplayModels::Gem(), {0.33f, 0.78f, 1.0f});
    return t;
}

void GameplayScene::BuildObjects() {
    Mess* mess = FindInScene<Mess>();
    PathFollow* pathFollow = FindInScene<PathFollow>();
    engine::Transform* follower = pathFollow ? pathFollow->transform() : nullptr;
    if (!follower) engine::Log::Info("Gameplay: no path follower in the scene yet; the ball and camera wait unbound");

    // The ball rolls where the steering puts it; road contacts would only jostle it.
    engine::Physics::IgnoreLayerCollision(engine::LayerMask::kPlayerRoll, engine::LayerMask::kRoad);
    engine::Physics::IgnoreLayerCollision(engine::LayerMask::kPlayerRoll, engine::LayerMask::kPlayerPath);

    const Templates t = MakeTemplates();
    if (mess)
        mess->worldPainters.push_back([warning = std::weak_ptr<engine::Material>(t.warning)](const TextureData& paint) {
            if (auto m = warning.lock()) m->color = glm::vec4(paint.obstacleColor, 1.0f);
        });
    auto* placing = GameObject::Create("PlacingHandler")->AddComponent<PlacingHandler>();
    GameObject::Create("BeatMeter")->AddComponent<BeatMeter>();
    // Easy to hard: blocks that stand, then the ones that move across.
    placing->obstaclesOnBeat = {t.staticBlock, t.spin, t.slide, t.swing, t.slap};
    placing->obstaclesHalfBeat = placing->obstaclesOnBeat;
    placing->coins = {t.coin};
    placing->gems = {t.gem};

    ScoreText* score = GameplayHud::Build();

    // The ball: body, collider, steering, and a banded glossy skin on the spinning child.
    GameObject* ball = GameObject::Create("Player", mess && mess->allSceneObjects ? mess->allSceneObjects->transform() : nullptr);
    ball->layer = engine::LayerMask::kPlayerRoll;
    auto* body = ball->AddComponent<engine::RigidBody>();
    body->SetUseGravity(false);
    auto* sphere = ball->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(0.5f);
    auto* steering = ball->AddComponent<TouchControl>();
    steering->follower = follower;
    GameObject* skin = GameObject::Create("Shadow", ball->transform());
    auto* shadow = skin->AddComponent<PlayerShadow>();
    skin->AddComponent<engine::MeshFilter>()->sharedMesh = GameplayModels::Ball({0.98f, 0.98f, 1.0f}, {0.2f, 0.45f, 0.95f});
    auto ballPaint = Paint({1.0f, 1.0f, 1.0f}, 0.85f);
    ballPaint->useVertexColor = true;
    ballPaint->specular = 0.8f;
    skin->AddComponent<engine::MeshRenderer>()->sharedMaterial = ballPaint;
    auto* player = ball->AddComponent<Player>();
    player->follower = follower;
    player->shadow = shadow;
    player->coll = sphere;
    player->scoreText = score;

    GameObject::Create("TouchDetector")->AddComponent<TouchDetector>();
    // In a scene without the run screens (their tap area starts runs), a press starts a run
    // as the world screen's tap does; a held finger starts at most one, the next needs a
    // release first.
    if (!TouchDetector::tapped) {
        static bool touching = false;
        touching = false;
        TouchDetector::tapped = [] {
            if (touching || Menu::instance) return;
            touching = true;
            std::string why;
            if (Mess::instance && !Mess::instance->isPlaying && Mess::instance->runEnd == Mess::RunEnd::None)
                GameScene::StartRun(why);
        };
        TouchDetector::released = [] { touching = false; };
    }
    GameObject::Create("AutoPlayer")->AddComponent<AutoPlayer>();

    // The camera rig rides in the follower's frame; the camera inside it is tilted down.
    GameObject* rig = GameObject::Create("ThatCam");
    auto* cam = rig->AddComponent<ThatCam>();
    cam->follower = follower;
    cam->player = ball->transform();
    cam->offset = {0.0f, 0.32f, -0.78f};
    if (mess) {
        mess->placing = placing;
        mess->ball = player;
        mess->camera = cam;
    }
    GameObject* lens = GameObject::Create("MainCamera", rig->transform());
    lens->tag = "MainCamera";
    lens->AddComponent<ThatCamRotate>()->offRot = {16.0f, 0.0f, 0.0f};
    auto* camera = lens->AddComponent<engine::Camera>();
    camera->fieldOfView = 60.0f;
    camera->nearClipPlane = 0.1f;
    camera->farClipPlane = 2000.0f;  // the terrain reaches far ahead
    // The terrain keeps its chunks in the view wedge of the rig.
    if (EndlessTerrain* terrain = FindInScene<EndlessTerrain>()) terrain->viewer = rig->transform();

    // A chosen song's timing reaches the placement, then the follower.
    if (AudioHandler* audio = FindInScene<AudioHandler>()) audio->timingFollowers = {placing, pathFollow};
    // The parts the track drives: on the follower, and on the road's template and copy.
    if (pathFollow) {
        pathFollow->placement = placing;
        pathFollow->ball = player;
        pathFollow->camera = cam;
    }
    if (mess)
        for (GameObject* road : {mess->pathPrefab.Get(), mess->path.Get()})
            if (RoadCreator* rc = road ? road->GetComponent<RoadCreator>() : nullptr) rc->placement = placing;

    ObjectCounts::Add("obstacles", [] { return PlacingHandler::instance ? PlacingHandler::instance->CountObstacles() : 0; });
    ObjectCounts::Add("coins", [] { return PlacingHandler::instance ? PlacingHandler::instance->CountTagged("Coin") : 0; });
    ObjectCounts::Add("gems", [] { return PlacingHandler::instance ? PlacingHandler::instance->CountTagged("Gem") : 0; });
    AutoPlayer::RegisterCommand();
}

std::vector<engine::Component*> GameplayScene::ComponentsToEnable() {
    std::vector<engine::Component*> out;
    if (Player::instance) out.push_back(Player::instance);
    return out;
}

std::vector<engine::Component*> GameplayScene::ScriptsWithCoroutinesToStop() {
    std::vector<engine::Component*> out;
    if (PlacingHandler::instance) out.push_back(PlacingHandler::instance);
    return out;
}

void GameplayScene::StartRun() {
    for (engine::Component* c : ComponentsToEnable()) c->SetEnabled(true);
    Player* player = Player::instance;
    if (!player) return;
    if (ScoreText* text = player->scoreText.Get()) text->UpdateText(0);
    if (engine::SphereCollider* c = player->coll.Get()) c->SetEnabled(true);
}

}  // namespace game
