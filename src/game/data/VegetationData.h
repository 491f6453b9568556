// One world's vegetation tables: which plant templates grow where, by one of three rules
// (two kinds by a noise pattern, several at random, or kinds by height band), and how close.
#pragma once
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

namespace game {

// A plant template named by its kind in the world file; `plant` is filled once the
// template objects exist.
struct PlantRef {
    std::string kind;
    engine::Handle<engine::GameObject> plant;
};

struct VegetationData {
    std::vector<PlantRef> twoSortVegetation;  // two-kind mode, used with exactly 2 entries
    float firstSortProbability = 0.5f;

    std::vector<PlantRef> multiSortVegetation;  // random-kind mode
    std::vector<float> multiAddedProbabilities;  // cumulative, ascending

    std::vector<float> floorBasedStartHeights;  // height bands: lower bound of each band
    std::vector<PlantRef> floorBasedVegetationFirst;
    std::vector<float> floorAddedProbabilitiesFirst;
    std::vector<PlantRef> floorBasedVegetationSecond;
    std::vector<float> floorAddedProbabilitiesSecond;
    std::vector<PlantRef> floorBasedVegetationThird;  // band 2 and every higher band
    std::vector<float> floorAddedProbabilitiesThird;

    float radius = 10.0f;  // least distance between two plants, world units
};

}  // namespace game
