// The heap figures: a block the program holds counts as in use until it is freed, whether the
// allocator serves it from its arena (small blocks) or maps it on its own (large ones).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Memory.h"

using engine::Memory;

TEST(Memory, HeldBlocksCountAsInUseUntilFreed) {
    if (!Memory::Supported()) {
        const Memory::Heap h = Memory::HeapUsage();
        EXPECT_EQ(h.inUseBytes, 0u);
        EXPECT_EQ(h.heldBytes, 0u);
        GTEST_SKIP() << "no heap figures under this allocator";
    }
    struct Case {
        const char* name;
        size_t blockBytes;
        size_t blocks;
    };
    const Case cases[] = {
        {"many small blocks", 256, 16384},  // 4 MiB from the arena
        {"one mapped block", size_t{8} << 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t total = c.blockBytes * c.blocks;
        const Memory::Heap before = Memory::HeapUsage();
        std::vector<std::unique_ptr<char[]>> held;
        held.reserve(c.blocks);
        for (size_t i = 0; i < c.blocks; ++i) {
            held.emplace_back(new char[c.blockBytes]);
            std::memset(held.back().get(), 1, c.blockBytes);
        }
        const Memory::Heap holding = Memory::HeapUsage();
        EXPECT_GE(holding.inUseBytes, before.inUseBytes + total);
        EXPECT_GE(holding.heldBytes, holding.inUseBytes);
        held.clear();
        held.shrink_to_fit();
        const Memory::Heap after = Memory::HeapUsage();
        EXPECT_LE(after.inUseBytes + total, holding.inUseBytes);
        EXPECT_GE(after.heldBytes, after.inUseBytes);
    }
}

// Freed blocks between ones still held stay with the allocator (they cannot go back as the
// heap's top) until the release hands their whole pages back; a second release right after has
// nothing left to give.
TEST(Memory, ReleaseGivesBackFreedPagesBetweenHeldBlocks) {
    if (!Memory::Supported()) {
        EXPECT_EQ(Memory::ReleaseFreed(), 0u);
        GTEST_SKIP() << "no release under this allocator";
    }
    constexpr size_t block = 64 * 1024, count = 512;  // 32 MiB from the arena (under the mapping size)
    std::vector<std::unique_ptr<char[]>> blocks, keepers;
    blocks.reserve(count);
    keepers.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        blocks.emplace_back(new char[block]);
        std::memset(blocks.back().get(), 1, block);
        keepers.emplace_back(new char[16]);
    }
    for (auto& b : blocks) b.reset();
    const Memory::Heap freed = Memory::HeapUsage();
    EXPECT_GE(freed.heldBytes - freed.inUseBytes, count * block);
    struct Way {
        const char* name;
        size_t (*release)();
    };
    const Way ways[] = {{"on the calling thread", &Memory::ReleaseFreed},
                        {"in the background", [] {
                             Memory::ReleaseFreedInBackground();
                             return Memory::WaitForRelease();
                         }}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        for (auto& b : blocks) b.reset(new char[block]);
        for (auto& b : blocks) std::memset(b.get(), 1, block);
        for (auto& b : blocks) b.reset();
        EXPECT_GE(way.release(), count * block / 2);
        EXPECT_LT(way.release(), count * block / 8);
    }
    EXPECT_EQ(Memory::WaitForRelease(), 0u);  // nothing left running
}
