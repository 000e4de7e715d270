#ifndef _WIN32

#include <gtest/gtest.h>

#include "platform/global_memory_probe.h"
#include "platform/waveout_api.h"

namespace {

TEST(GlobalMemoryTest, ABlockIsHeldFromAllocToFreeAndASecondFreeIsRefused) {
    const int held = GlobalBlocksHeld();
    const int misuses = GlobalFreeMisuses();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 65536);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalBlocksHeld(), held + 1);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    bytes[0] = 1;
    bytes[65535] = 2;
    EXPECT_EQ(GlobalLock(block), bytes) << "the block does not move while held";
    EXPECT_NE(GlobalUnlock(block), 0) << "still locked once";
    EXPECT_EQ(GlobalUnlock(block), 0);
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalBlocksHeld(), held);
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GlobalFreeMisuses(), misuses + 1);
}

TEST(GlobalMemoryTest, AllocationsCanBeMadeToFail) {
    FailNextGlobalAllocs(2);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 16), nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_NE(block, nullptr);
    GlobalFree(block);
}

}  // namespace

#endif
