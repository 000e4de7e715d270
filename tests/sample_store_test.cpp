/*
 * Checks the memory that holds sample data: SampleStore::Load reads a stream, stores signed 8-bit
 * frames with 16 guard bytes behind the loop or the data, and answers a handle for Data, Length
 * and Unload. Tables of cases send formats and loops through the store, while SampleConverter is
 * tried alone for its chunked reads and for the delta sum that Reset starts anew. The last tests
 * cover slots running out and being reused, extreme lengths, and handles without data.
 */
#include "drivers/sample_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"
#include "support/mixer_fixture.h"

namespace {

struct ConversionCase {
    const char* name;
    uint16_t format;
    std::vector<uint8_t> bytes;  // little-endian for 16-bit data
    // Its size is also the frame count given to Load, because bytes holds two entries per frame in
    // the 16-bit rows.
    std::vector<int8_t> stored;
};

void PrintTo(const ConversionCase& row, std::ostream* out) {
    *out << row.name;
}

class SampleConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(SampleConversionTest, StoresSigned8BitValues) {
    const ConversionCase& c = GetParam();
    SampleStore store;
    ByteStream stream(c.bytes);
    const int32_t handle = store.Load(stream, uint32_t(c.stored.size()), 0, 0, c.format);
    ASSERT_EQ(handle, 0);
    const std::vector<int8_t> got(store.Data(handle), store.Data(handle) + c.stored.size());
    EXPECT_EQ(got, c.stored);
}

// A 16-bit value keeps its upper byte only after summing: in delta16, 0x1000 + 0x0080 + 0xF000
// wraps to 0x0080, stored as 0. Unsigned data has its top bit flipped, also after the sum: 0x10 +
// 0x10 = 0x20 becomes 0xA0, which is -96.
INSTANTIATE_TEST_SUITE_P(
    Formats, SampleConversionTest,
    testing::Values(
        ConversionCase{"unsigned8", 0, {0x00, 0x80, 0xFF}, {-128, 0, 127}},
        ConversionCase{"signed8", SAMPLE_SIGNED, {0x7F, 0x80, 0x01, 0xFF}, {127, -128, 1, -1}},
        ConversionCase{"signed16KeepsUpperByte", SAMPLE_16BIT | SAMPLE_SIGNED,
                       {0xFF, 0x7F, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x80}, {127, 1, 0, -128}},
        ConversionCase{"unsigned16", SAMPLE_16BIT, {0xFF, 0xFF, 0x00, 0x00}, {127, -128}},
        ConversionCase{"delta8", SAMPLE_SIGNED | SAMPLE_DELTA, {10, 5, uint8_t(-20)}, {10, 15, -5}},
        ConversionCase{"delta8Wraps", SAMPLE_SIGNED | SAMPLE_DELTA, {100, 100}, {100, -56}},
        ConversionCase{"delta16", SAMPLE_16BIT | SAMPLE_SIGNED | SAMPLE_DELTA,
                       {0x00, 0x10, 0x80, 0x00, 0x00, 0xF0}, {16, 16, 0}},
        ConversionCase{"unsignedDeltaFlipsTheSum", SAMPLE_DELTA, {0x10, 0x10}, {-112, -96}}),
    CaseName());

TEST(SampleConverterTest, ReadsInChunksOf1024WithOneRunningDeltaSum) {
    for (const uint16_t width : {uint16_t(0), SAMPLE_16BIT}) {
        const uint32_t bytesPerValue = width ? 2 : 1;
        // Every value is 1 in the upper byte, so the stored frame i is the running sum i + 1.
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 2500; ++i) {
            if (width) bytes.push_back(0);
            bytes.push_back(1);
        }
        ByteStream stream(bytes);
        std::vector<int8_t> out(2500);
        SampleConverter converter;
        converter.Reset(stream, width | SAMPLE_SIGNED | SAMPLE_DELTA);
        converter.Convert(out.data(), 2500);
        // The chunk limit counts values, not bytes: 2500 values are read as 1024, 1024 and 452,
        // which takes twice the bytes in 16-bit data.
        EXPECT_EQ(stream.blockReads, (std::vector<uint32_t>{1024 * bytesPerValue, 1024 * bytesPerValue,
                                                            452 * bytesPerValue}));
        // The stored sum wraps at 8 bits: frame 127 is expected as -128 and frame 255 as 0.
        for (int i = 0; i < 2500; ++i) ASSERT_EQ(out[i], int8_t(uint8_t(i + 1))) << "frame " << i;
    }
}

TEST(SampleConverterTest, ResetStartsANewDeltaSum) {
    SampleConverter converter;
    int8_t out[2] = {};
    ByteStream first({50, 50});
    converter.Reset(first, SAMPLE_SIGNED | SAMPLE_DELTA);
    converter.Convert(out, 2);
    ByteStream second({7});
    // The first sum ended at 100; carried over, it would turn this frame into 107.
    converter.Reset(second, SAMPLE_SIGNED | SAMPLE_DELTA);
    converter.Convert(out, 1);
    EXPECT_EQ(out[0], 7);
}

// Counts from 1, so that no data frame looks like a zero guard byte at the lengths used here, 200
// at most.
std::vector<uint8_t> Counting(uint32_t length) {
    std::vector<uint8_t> bytes(length);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = uint8_t(i + 1);
    return bytes;
}

struct GuardCase {
    const char* name;
    uint32_t length;
    uint32_t loopBegin;
    uint32_t loopEnd;
    uint16_t format;
    uint32_t firstGuard;  // where the 16 guard bytes begin
    std::vector<int8_t> guard;
};

void PrintTo(const GuardCase& row, std::ostream* out) {
    *out << row.name;
}

class GuardBytesTest : public testing::TestWithParam<GuardCase> {};

// With a loop, the guard bytes start at the loop end and overwrite frames stored behind it; the
// frames before it must stay as loaded.
TEST_P(GuardBytesTest, FollowTheLoop) {
    const GuardCase& c = GetParam();
    SampleStore store;
    ByteStream stream(Counting(c.length));
    const int32_t handle = store.Load(stream, c.length, c.loopBegin, c.loopEnd, c.format | SAMPLE_SIGNED);
    ASSERT_EQ(handle, 0);
    const int8_t* data = store.Data(handle);
    const std::vector<int8_t> got(data + c.firstGuard, data + c.firstGuard + kSampleGuardBytes);
    EXPECT_EQ(got, c.guard);
    for (uint32_t i = 0; i < c.firstGuard; ++i) ASSERT_EQ(data[i], int8_t(i + 1)) << "frame " << i;
}

std::vector<int8_t> Repeat(std::vector<int8_t> part, size_t times) {
    std::vector<int8_t> out;
    for (size_t t = 0; t < times; ++t) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<int8_t> Steps(int first, int count, int step) {
    std::vector<int8_t> out;
    for (int i = 0; i < count; ++i) out.push_back(int8_t(first + i * step));
    return out;
}

std::vector<int8_t> Upwards(int first, int count) { return Steps(first, count, 1); }
std::vector<int8_t> Downwards(int first, int count) { return Steps(first, count, -1); }

// Guard bytes hold what the loop plays next. A forward loop from 10 to 100 copies frames 10 to 25,
// values 11 to 26; a loop of 4 frames repeats four times to fill 16. Ping-pong runs backwards from
// the last loop frame: with loop end 3 it reaches frame 0 after 3 bytes, and 13 zeros follow.
INSTANTIATE_TEST_SUITE_P(
    Loops, GuardBytesTest,
    testing::Values(
        GuardCase{"noLoopGivesZeros", 40, 0, 0, 0, 40, std::vector<int8_t>(16, 0)},
        GuardCase{"sustainLoopPlaysNoPart", 40, 0, 4, SAMPLE_SUSTAIN, 40, std::vector<int8_t>(16, 0)},
        GuardCase{"shortForwardLoopRepeats", 40, 0, 4, SAMPLE_LOOP, 4, Repeat({1, 2, 3, 4}, 4)},
        GuardCase{"forwardLoopCopiesItsStart", 200, 10, 100, SAMPLE_LOOP, 100, Upwards(11, 16)},
        GuardCase{"pingPongMirrorsTheLoopEnd", 200, 0, 100, SAMPLE_LOOP | SAMPLE_PINGPONG, 100,
                  Downwards(100, 16)},  // frames 99..84 hold 100..85
        GuardCase{"loopEndPastTheSampleCountsAsItsEnd", 40, 0, 500, SAMPLE_LOOP | SAMPLE_PINGPONG, 40,
                  Downwards(40, 16)},
        GuardCase{"pingPongEndingBeforeFrame16FillsZeros", 40, 0, 3, SAMPLE_LOOP | SAMPLE_PINGPONG, 3,
                  {3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        GuardCase{"loopBeginPastTheBlockFillsZeros", 40, 1000, 20, SAMPLE_LOOP, 20,
                  std::vector<int8_t>(16, 0)}),
    CaseName());

TEST(SampleStoreTest, Has256SlotsAndReusesTheLowestFreed) {
    SampleStore store;
    for (int32_t i = 0; i < kSampleSlotCount; ++i) {
        ByteStream stream({1});
        ASSERT_EQ(store.Load(stream, 1, 0, 0, 0), i);
    }
    ByteStream refused({1, 2, 3});
    EXPECT_EQ(store.Load(refused, 3, 0, 0, 0), -1);
    EXPECT_EQ(refused.Tell(), 0) << "a refused load must not read the stream";
    store.Unload(3);
    // Handles just outside the range are ignored, so slot 3 is the only free one and the next load
    // must land there.
    store.Unload(-1);
    store.Unload(kSampleSlotCount);
    EXPECT_EQ(store.Data(3), nullptr);
    EXPECT_EQ(store.Length(3), 0u);
    ByteStream reused({0x90, 0x91});
    EXPECT_EQ(store.Load(reused, 2, 0, 0, 0), 3);
    EXPECT_EQ(store.Data(3)[1], 0x11);
    EXPECT_EQ(store.Length(3), 2u);
}

TEST(SampleStoreTest, LengthZeroHoldsOnlyGuardBytes) {
    SampleStore store;
    ByteStream stream({});
    // The loop flag is set although there is no frame to repeat: the load succeeds and the guard
    // bytes are zeros.
    const int32_t handle = store.Load(stream, 0, 0, 0, SAMPLE_LOOP);
    ASSERT_EQ(handle, 0);
    ASSERT_NE(store.Data(handle), nullptr);
    EXPECT_EQ(store.Length(handle), 0u);
    for (uint32_t j = 0; j < kSampleGuardBytes; ++j) EXPECT_EQ(store.Data(handle)[j], 0);
}

TEST(SampleStoreTest, LengthWithoutRoomForGuardBytesCountsAsNoMemory) {
    SampleStore store;
    ByteStream stream({1, 2});
    // This length plus 16 guard bytes is exactly 2^32, which is 0 in 32 bits. The load must be
    // refused before the stream is read, and slot 0 stays empty.
    EXPECT_EQ(store.Load(stream, 0xFFFFFFF0u, 0, 0, 0), -1);
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_EQ(store.Data(0), nullptr);
}

TEST(SampleStoreTest, BadHandlesHaveNoData) {
    SampleStore store;
    EXPECT_EQ(store.Data(-1), nullptr);
    EXPECT_EQ(store.Data(kSampleSlotCount), nullptr);
    EXPECT_EQ(store.Data(0), nullptr);
    EXPECT_EQ(store.Length(-1), 0u);
}

}  // namespace
