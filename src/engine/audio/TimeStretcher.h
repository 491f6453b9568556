// Changes a recording's tempo without changing its key (SoundTouch), for music that must
// sit on a whole-number tempo.
#pragma once
#include "engine/audio/AudioFile.h"

namespace engine {

class TimeStretcher {
public:
    // `tempo` > 1 plays faster (the result is shorter by that factor); 0.5 … 2.
    static AudioData Stretch(const AudioData& in, double tempo);
};

}  // namespace engine
