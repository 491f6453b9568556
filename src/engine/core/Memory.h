// The process's heap as the C allocator sees it: what the program holds and what the allocator
// has taken from the system (in use plus what it keeps free for later requests), and giving
// whole free pages back after a large structure went. Under another allocator (a sanitizer's)
// the figures read 0 and the release does nothing.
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
    // Returns the heap's whole free pages to the system. Takes up to about a millisecond on a
    // large heap and holds the allocator meanwhile: call it at a quiet point (a pause, a scene
    // change), never every frame. Returns the resident bytes given back (0 when unknown).
    static size_t ReleaseFreed();
    // The same on a thread of its own, so the calling frame only starts it (the allocator is
    // still held while it runs, so a frame that allocates then may wait). One runs at a time:
    // a call while one is running does nothing. WaitForRelease() waits for the last one and
    // returns what it gave back.
    static void ReleaseFreedInBackground();
    static size_t WaitForRelease();
    // Whether the figures and the release work with this build's allocator.
    static bool Supported();
};

}  // namespace engine
