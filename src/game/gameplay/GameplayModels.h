// Procedural models of the run: obstacle parts (boxes, cylinders), the coin, the gem, the
// ball with its banded skin, and a shard. Sizes are in the templates' own units.
#pragma once
#include <glm/glm.hpp>
#include <memory>

namespace engine {
class Mesh;
}

namespace game {

struct GameplayModels {
    // An axis-aligned box of `size` around `centre`, flat shaded.
    static std::shared_ptr<engine::Mesh> Box(glm::vec3 size, glm::vec3 centre = glm::vec3(0.0f));
    // A closed cylinder along y from y0 to y1.
    static std::shared_ptr<engine::Mesh> Cylinder(float radius, float y0, float y1, int sides = 16);
    // A coin: a disc of radius 0.5 facing ±z, 0.2 thick, with a rim.
    static std::shared_ptr<engine::Mesh> Coin();
    // A gem: a cut octahedron 1 tall, flat shaded.
    static std::shared_ptr<engine::Mesh> Gem();
    // A sphere of radius 0.5 with vertex colours in bands, so its roll shows.
    static std::shared_ptr<engine::Mesh> Ball(glm::vec3 colourA, glm::vec3 colourB, int rings = 16, int segments = 24);
};

}  // namespace game
