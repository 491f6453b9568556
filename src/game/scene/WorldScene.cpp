#include "game/scene/WorldScene.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "game/core/Mess.h"
#include "game/scene/ObjectCounts.h"
#include "game/world/EndlessTerrain.h"
#include "game/world/MapGenerator.h"
#include "game/world/PlantTemplates.h"
#include "game/world/RoadCorridor.h"
#include "game/world/VegetationHandler.h"
#include "game/world/WorldCatalog.h"

namespace game {

std::vector<Data>& WorldScene::Worlds() {
    static std::vector<Data> worlds;
    return worlds;
}

int WorldScene::LoadAssets(const engine::AppOptions& options) {
    const std::string path = (std::filesystem::path(options.assetsDir) / WorldCatalog::kFileName).string();
    std::vector<Data> worlds;
    std::string error;
    if (!WorldCatalog::Load(path, worlds, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return WorldCatalog::kBadDataExitCode;
    }
    for (Data& world : worlds) PlantTemplates::Build(world);
    Worlds() = std::move(worlds);
    return 0;
}

void WorldScene::Build(Mess& mess) {
    // The manager reaches the terrain as a component of its own object; the terrain finds
    // its map generator on the same object.
    engine::GameObject* manager = mess.gameObject();
    manager->AddComponent<MapGenerator>();
    mess.terrain = manager->AddComponent<EndlessTerrain>();

    auto* vegetation = engine::GameObject::Create("VegetationHandler")->AddComponent<VegetationHandler>();
    // Published as the scene is built: the manager's start-up order reaches it before its
    // own start runs.
    VegetationHandler::instance = vegetation;
    mess.vegetation = vegetation;

    mess.maps = Worlds();

    ObjectCounts::Add("chunks", [] {
        return ObjectCounts::CountInScene([](const engine::GameObject& o) { return o.name == "Terrain chunk"; });
    });
    ObjectCounts::Add("plants", [] {
        return ObjectCounts::CountInScene(
            [](const engine::GameObject& o) { return o.CompareTag(PlantTemplates::kTag); });
    });
    // Plants whose canopy reaches into the live road's band (none should).
    ObjectCounts::Add("plantsOnRoad", [] {
        return ObjectCounts::CountInScene([](const engine::GameObject& o) {
            return o.CompareTag(PlantTemplates::kTag) && !o.IsTemplate() &&
                   RoadCorridor::Blocks(o.transform()->position(), RoadCorridor::PlantReach(o));
        });
    });
}

}  // namespace game
