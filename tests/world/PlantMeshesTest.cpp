// Plant meshes and their distant look: every shape has one, with far fewer triangles in about
// the same box and the same colours, so a far plant covers the same pixels.
#include <gtest/gtest.h>

#include "game/world/PlantMeshes.h"

using game::PlantDef;
using game::PlantMeshes;

TEST(PlantMeshes, EveryShapeHasACoarserDistantLookInTheSameBox) {
    for (const std::string& shape : PlantMeshes::Shapes()) {
        PlantDef def{.name = "p", .shape = shape, .primaryColor = {0.2f, 0.6f, 0.2f}, .secondaryColor = {0.5f, 0.3f, 0.2f}};
        const auto mesh = PlantMeshes::Build(def);
        ASSERT_TRUE(mesh->distant) << shape;
        const engine::Mesh& far = *mesh->distant;
        ASSERT_FALSE(far.triangles().empty()) << shape;
        EXPECT_LE(far.triangles().size() * 10, mesh->triangles().size() * 6) << shape << ": at most 60 % of the triangles";
        EXPECT_TRUE(far.HasNormals() && far.HasColors()) << shape;
        // The box: the full mesh's size within a fifth on every axis, centred within a tenth of it.
        const glm::vec3 size = mesh->bounds().size(), farSize = far.bounds().size();
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(farSize[a], size[a], 0.2f * size[a]) << shape << " axis " << a;
            EXPECT_NEAR(far.bounds().center[a], mesh->bounds().center[a], 0.1f * glm::length(size)) << shape << " axis " << a;
        }
        // No new colours: each distant one within the full mesh's range of shades.
        glm::vec4 lo(1e9f), hi(-1e9f);
        for (const glm::vec4& c : mesh->colors()) lo = glm::min(lo, c), hi = glm::max(hi, c);
        for (const glm::vec4& c : far.colors())
            ASSERT_TRUE(glm::all(glm::greaterThanEqual(c, lo - 0.05f)) && glm::all(glm::lessThanEqual(c, hi + 0.05f))) << shape;
    }
}
