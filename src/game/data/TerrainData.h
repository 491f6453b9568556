// Mesh, chunk, fog and view parameters of one world's terrain, and the height range that
// its curve gives. Read-only at run time.
#pragma once
#include "engine/core/Curve.h"

namespace game {

struct TerrainData {
    int pathSegments = 0;          // Bezier segments of a new road
    float uniformScale = 50.0f;    // world units per mesh unit
    float maxViewDst = 0.0f;       // view distance in world units
    float fogEnd = 0.0f;           // distance where the fog is complete
    bool useFlatShading = false;   // one vertex per triangle corner, faceted normals
    float terraceHeight = 0.0f;    // step of normalised heights; 0 = no terraces
    float meshHeightMultiplier = 0.0f;  // mesh height of a curve value of 1
    engine::AnimationCurve meshHeightCurve;  // normalised height → height factor
    int mapChunkSize = 0;          // vertices per side of one chunk mesh

    // World heights of the normalised heights 0 and 1.
    float minHeight() const { return uniformScale * meshHeightMultiplier * meshHeightCurve.Evaluate(0.0f); }
    float maxHeight() const { return uniformScale * meshHeightMultiplier * meshHeightCurve.Evaluate(1.0f); }
};

}  // namespace game
