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
