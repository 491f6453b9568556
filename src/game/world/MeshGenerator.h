// Turns one chunk's height map into mesh buffers shaped by the world's height curve, and
// gives the mesh height of a single normalised height (the road sits on it).
#pragma once
#include "engine/core/Curve.h"
#include "game/world/Grid.h"
#include "game/world/MeshData.h"

namespace game {

class MeshGenerator {
public:
    // heightMap is square, mapChunkSize + 2 samples a side (one border sample each side).
    static MeshData GenerateTerrainMesh(const Grid<float>& heightMap, float heightMultiplier,
                                        const engine::AnimationCurve& heightCurve, bool useFlatShading);
    static float MeshHeight(float height, float multiplier, const engine::AnimationCurve& curve) {
        return curve.Evaluate(height) * multiplier;
    }
};

}  // namespace game
