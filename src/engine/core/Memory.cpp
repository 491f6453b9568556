#include "engine/core/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

#if defined(__SANITIZE_ADDRESS__)
#define BEATROLL_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define BEATROLL_OWN_ALLOCATOR 1
#endif
#endif

#if defined(__GLIBC__) && !defined(BEATROLL_OWN_ALLOCATOR)
bool Memory::Supported() { return true; }

Memory::Heap Memory::HeapUsage() {
    const struct mallinfo2 m = mallinfo2();
    return {m.uordblks + m.hblkhd, m.arena + m.hblkhd};
}
#else
bool Memory::Supported() { return false; }
Memory::Heap Memory::HeapUsage() { return {}; }
#endif

}  // namespace engine
