#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/MeshFilter.h"
#include "WorldFixture.h"

namespace {

// FNV-1a over the bytes of floats.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    void Add(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i) h = (h ^ ((bits >> (8 * i)) & 255u)) * 1099511628211ull;
    }
    void Add(glm::vec3 v) { Add(v.x), Add(v.y), Add(v.z); }
};

}  // namespace

class WorldDeterminism : public WorldTest {
protected:
    // The wedge of one world built from an engine seed, then the hash of every terrain
    // vertex and every plant position.
    uint64_t BuildAndHash(uint64_t engineSeed, size_t worldIndex) {
        engine::FrameLoop::Reset();
        engine::Physics::ResetSettings();
        engine::Physics::Install();
        engine::Random::Seed(engineSeed);
        game::Data world = ShippedWorlds().at(worldIndex);
        Rig rig = MakeRig(world, 0);
        rig.map->Initialize();  // the terrain's seed from the engine's stream
        rig.terrain->StartGenerating();
        Steps(30);
        Hash hash;
        size_t plants = 0;
        for (const auto& [key, chunk] : rig.terrain->terrainChunkDictionary) {
            hash.Add(static_cast<float>(key.x)), hash.Add(static_cast<float>(key.y));
            for (glm::vec3 v : chunk->meshFilter->sharedMesh->vertices()) hash.Add(v);
            if (!chunk->vegetationHolder) continue;
            for (engine::Transform* p : chunk->vegetationHolder->transform()->Children()) {
                hash.Add(p->position());
                ++plants;
            }
        }
        EXPECT_GT(plants, 0u);
        return hash.h;
    }
};

TEST_F(WorldDeterminism, SameSeedSameTerrainAndPlants) {
    uint64_t a = BuildAndHash(42, 0);
    uint64_t b = BuildAndHash(42, 0);
    EXPECT_EQ(a, b);
    EXPECT_NE(BuildAndHash(43, 0), a);
}
