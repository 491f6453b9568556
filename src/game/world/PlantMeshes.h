// Procedural low-poly plant meshes (trees, pines, cacti, rocks, bushes, mushrooms, crystals,
// lollipops), coloured per vertex with a plant's two colours and built about one unit tall.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Mesh.h"
#include "game/data/PlantDef.h"

namespace game {

class PlantMeshes {
public:
    static const std::vector<std::string>& Shapes();
    static bool HasShape(std::string_view shape);
    // The mesh of a plant in its template's frame: z is up, because plant templates stand
    // turned −90° about x (their copies then spin about their own up axis). Its `distant` look
    // has about half the triangles, for far away.
    static std::shared_ptr<engine::Mesh> Build(const PlantDef& def);
};

}  // namespace game
