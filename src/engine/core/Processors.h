// The processors this process may run on: the affinity mask when there is one (a `taskset` or a
// container's limit), which the standard library's hardware count does not see.
#pragma once

namespace engine {

class Processors {
public:
    // At least 1.
    static int Usable();
};

}  // namespace engine
