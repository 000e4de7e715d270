// The fixed ring in which the platform layer's streams keep their queued headers.

#ifndef _WIN32

#include <gtest/gtest.h>

#include "platform/linux/header_ring.h"

namespace {

TEST(HeaderRingTest, GivesHeadersBackOldestFirstAcrossItsEnd) {
    std::vector<WAVEHDR> headers(HeaderRing::kCapacity + 10);
    HeaderRing ring;
    EXPECT_TRUE(ring.Empty());
    // Half full first, so that the full ring's slots wrap past the end of its array.
    for (size_t i = 0; i < HeaderRing::kCapacity / 2; ++i) ring.Push(&headers[i]);
    for (size_t i = 0; i < HeaderRing::kCapacity / 2; ++i) ASSERT_EQ(ring.Pop(), &headers[i]);
    EXPECT_TRUE(ring.Empty());
    for (size_t i = 0; i < HeaderRing::kCapacity; ++i) {
        EXPECT_FALSE(ring.Full());
        ring.Push(&headers[i]);
    }
    EXPECT_TRUE(ring.Full());
    EXPECT_FALSE(ring.Empty());
    for (size_t i = 0; i < HeaderRing::kCapacity; ++i) ASSERT_EQ(ring.Pop(), &headers[i]) << i;
    EXPECT_TRUE(ring.Empty());
}

}  // namespace

#endif
