/*
 * Exercises GlobalHeap, which hands out zero-filled blocks, counts those it holds and answers for
 * its own addresses only. Each test has a heap of its own, and a block passes through Alloc, Lock,
 * Unlock and Free in that order.
 */
#ifndef _WIN32

#include <gtest/gtest.h>

#include "platform/linux/global_heap.h"

namespace {

TEST(GlobalHeapTest, ABlockIsHeldFromAllocToFreeAndASecondFreeIsRefused) {
    GlobalHeap heap;
    void* block = heap.Alloc(65536);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(heap.BlocksHeld(), 1u);
    auto* bytes = static_cast<unsigned char*>(heap.Lock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0) << "zero-filled";
    EXPECT_EQ(bytes[65535], 0);
    bytes[65535] = 2;
    EXPECT_EQ(heap.Lock(block), bytes) << "the block does not move while held";
    // Two Lock calls came before, so the first Unlock leaves one and answers true; the second ends
    // the locking and answers false.
    EXPECT_TRUE(heap.Unlock(block)) << "still locked once";
    EXPECT_FALSE(heap.Unlock(block));
    EXPECT_FALSE(heap.Unlock(block)) << "not locked any more";
    EXPECT_TRUE(heap.Free(block));
    EXPECT_EQ(heap.BlocksHeld(), 0u);
    EXPECT_FALSE(heap.Free(block)) << "a second free is refused";
    // The freed pointer is now just an address the heap does not hold, like foreign below.
    EXPECT_EQ(heap.Lock(block), nullptr);
    int foreign = 0;
    EXPECT_FALSE(heap.Free(&foreign));
}

TEST(GlobalHeapTest, EmptyBlocksAreBlocksToo) {
    GlobalHeap heap;
    void* first = heap.Alloc(0);
    void* second = heap.Alloc(0);
    ASSERT_NE(first, nullptr);
    // Free knows a block by its address, so two empty blocks need different ones.
    EXPECT_NE(first, second);
    EXPECT_TRUE(heap.Free(first));
    EXPECT_TRUE(heap.Free(second));
}

}  // namespace

#endif
