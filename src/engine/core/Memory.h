// The process's heap as the C allocator sees it: what the program holds and what the allocator
// has taken from the system (in use plus what it keeps free for later requests). Under another
// allocator (a sanitizer's) the figures read 0.
#pragma once
#include <cstddef>

namespace engine {

class Memory {
public:
    struct Heap {
        size_t inUseBytes = 0;  // handed out to the program (small blocks and mapped ones)
        size_t heldBytes = 0;   // taken from the system: in use plus what the allocator keeps free
    };
    // Walks the allocator's free lists: cheap, but not for every frame.
    static Heap HeapUsage();
    // Whether the figures come from this build's allocator.
    static bool Supported();
};

}  // namespace engine
