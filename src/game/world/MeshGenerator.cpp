#include "game/world/MeshGenerator.h"

#include <cassert>

namespace game {

MeshData MeshGenerator::GenerateTerrainMesh(const Grid<float>& heightMap, float m,
                                            const engine::AnimationCurve& curve, bool flat) {
    const int L = heightMap.width;
    assert(L >= 4 && heightMap.height == L);
    const int meshSize = L - 2;
    const float d = static_cast<float>(L - 3) * 0.5f;
    MeshData data(meshSize, flat);

    // Index of every sample: border samples −1, −2, … and inner ones 0, 1, … in walking order.
    // Thread-local so that chunk creation allocates it once per thread.
    thread_local Grid<int> indexMap;
    if (indexMap.width != L) indexMap = Grid<int>(L, L);
    int meshIndex = 0, borderIndex = -1;
    for (int y = 0; y < L; ++y)
        for (int x = 0; x < L; ++x) {
            bool border = x == 0 || y == 0 || x == L - 1 || y == L - 1;
            indexMap(x, y) = border ? borderIndex-- : meshIndex++;
        }

    const float size = static_cast<float>(meshSize);
    for (int y = 0; y < L; ++y)
        for (int x = 0; x < L; ++x) {
            int i = indexMap(x, y);
            glm::vec2 percent(static_cast<float>(x - 1) / size, static_cast<float>(y - 1) / size);
            float height = curve.Evaluate(heightMap(x, y)) * m;
            // (x − 1) rather than percent × size: the same value without rounding, so that the
            // shared edge of two chunks lands on identical positions.
            glm::vec3 position(static_cast<float>(x - 1) - d, height, d - static_cast<float>(y - 1));
            data.AddVertex(position, percent, i);
            if (x < L - 1 && y < L - 1) {
                int a = indexMap(x, y), b = indexMap(x + 1, y);
                int c = indexMap(x, y + 1), dd = indexMap(x + 1, y + 1);
                data.AddTriangle(a, dd, c);
                data.AddTriangle(a, b, dd);
            }
        }
    data.ProcessMesh();
    return data;
}

}  // namespace game
