// Offline time warp of decoded audio along key points (Rubber Band's faster engine with crisp
// transients, pitch kept): each source time of the map lands on its target time, the audio in
// between is stretched evenly.
#pragma once
#include <utility>
#include <vector>

#include "engine/audio/AudioFile.h"

namespace engine {

class TimeWarper {
public:
    // `keys`: (source seconds, target seconds), both ascending; the whole result lasts
    // `targetSeconds`. Empty output when a local ratio lies outside 0.5 … 2.
    static AudioData Warp(const AudioData& in, const std::vector<std::pair<double, double>>& keys,
                          double targetSeconds);
};

}  // namespace engine
