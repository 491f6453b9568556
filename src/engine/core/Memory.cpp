/*
 * Reads glibc's heap totals and gives free pages back, either on the calling thread or through one
 * background task held in a static future. Where glibc's allocator is not in use, the same
 * functions return zeros and start work that does nothing.
 */
#include "engine/core/Memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <future>

#include "engine/core/Perf.h"

namespace engine {

// The sanitizers bring allocators of their own, which glibc's heap figures know nothing of.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BEATROLL_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define BEATROLL_OWN_ALLOCATOR 1
#endif
#endif

#if defined(__GLIBC__) && !defined(BEATROLL_OWN_ALLOCATOR)
bool Memory::Supported() { return true; }

Memory::Heap Memory::HeapUsage() {
    const struct mallinfo2 m = mallinfo2();
    // Mapped blocks (hblkhd) lie outside the arenas, so they are added to both figures.
    return {m.uordblks + m.hblkhd, m.arena + m.hblkhd};
}

namespace {
size_t Trim() {
    const int64_t before = Perf::ResidentKb();
    malloc_trim(0);
    const int64_t after = Perf::ResidentKb();
    // Resident size covers the whole process, so other threads can raise it meanwhile; growth
    // gives 0 rather than a wrapped size_t.
    return before > after ? static_cast<size_t>(before - after) * 1024 : 0;
}
}  // namespace

size_t Memory::ReleaseFreed() {
    static const int mark = Perf::Counter("release");
    Perf::Scope scope(mark);
    return Trim();
}
#else
bool Memory::Supported() { return false; }
Memory::Heap Memory::HeapUsage() { return {}; }
namespace {
size_t Trim() { return 0; }
}  // namespace
size_t Memory::ReleaseFreed() { return 0; }
#endif

namespace {
// The background release; its future's destructor waits for it at exit.
std::future<size_t>& Pending() {
    static std::future<size_t> pending;
    return pending;
}
}  // namespace

void Memory::ReleaseFreedInBackground() {
    std::future<size_t>& pending = Pending();
    if (pending.valid() && pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // Trim carries no Perf scope, whose counters are unsynchronised globals. A finished result
    // nobody collected is overwritten here.
    pending = std::async(std::launch::async, Trim);
}

size_t Memory::WaitForRelease() {
    std::future<size_t>& pending = Pending();
    // get() empties the future, so a second call returns 0 at once.
    return pending.valid() ? pending.get() : 0;
}

}  // namespace engine
