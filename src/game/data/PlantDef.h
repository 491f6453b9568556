// One kind of plant a world grows: a procedural low-poly shape, its two colours and size.
// The world file names plants by `name`; the vegetation tables refer to those names.
#pragma once
#include <glm/glm.hpp>
#include <string>

namespace game {

struct PlantDef {
    std::string name;              // referred to by the vegetation tables
    std::string shape = "broadleaf";  // one of PlantMeshes::Shapes()
    glm::vec3 primaryColor{0.2f, 0.6f, 0.2f};    // crown, body or cap
    glm::vec3 secondaryColor{0.45f, 0.3f, 0.2f};  // trunk, stem or base
    float size = 1.0f;             // world units of a unit-sized shape
    float heightOffset = 0.0f;     // the template's own y: the plant's height above the ground
    bool glow = false;             // drawn unlit, for the night world's crystals
};

}  // namespace game
