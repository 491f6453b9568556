/*
 * Counts the calling thread's affinity mask; if that fails, uses the hardware count, raised to 1
 * because it may be 0.
 */
#include "engine/core/Processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace engine {

int Processors::Usable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace engine
