// Changes a recording's tempo without changing its key (SoundTouch), for music that must
// sit on a whole-number tempo.
#pragma once
#include "engine/audio/AudioFile.h"
#include "engine/audio/SampleStream.h"

namespace engine {

class TimeStretcher {
public:
    // `tempo` > 1 plays faster (the result is shorter by that factor); 0.5 … 2.
    static AudioData Stretch(const AudioData& in, double tempo);
    // The same, read from `in` in one pass and handed to `out` block by block; the frames made.
    static int64_t Stretch(SampleStream& in, double tempo, const SampleStream::Sink& out);
};

}  // namespace engine
