// Offline time warp of decoded audio along key points (Rubber Band's faster engine with crisp
// transients, pitch kept): each source time of the map lands on its target time, the audio in
// between is stretched evenly.
#pragma once
#include <utility>
#include <vector>

#include "engine/audio/AudioFile.h"
#include "engine/audio/SampleStream.h"

namespace engine {

class TimeWarper {
public:
    // `keys`: (source seconds, target seconds), both ascending; the whole result lasts
    // `targetSeconds`. Empty output when a local ratio lies outside 0.5 … 2.
    static AudioData Warp(const AudioData& in, const std::vector<std::pair<double, double>>& keys,
                          double targetSeconds);
    // The same from a stream of `frames` frames (read twice: once studied, once warped), handed
    // to `out` block by block; the frames made (0 when a ratio is out of range).
    static int64_t Warp(SampleStream& in, int64_t frames, const std::vector<std::pair<double, double>>& keys,
                        double targetSeconds, const SampleStream::Sink& out);
};

}  // namespace engine
