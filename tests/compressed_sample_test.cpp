#include "loaders/compressed_sample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/memory_input.h"
#include "support/it_writer.h"

// The decoder of compressed sample data, held against values compressed by the fixture writer and
// against bit streams written out by hand.

namespace {

// One channel's values decoded from the blocks in bytes.
template <typename Value>
std::vector<Value> DecodeChannel(const std::vector<uint8_t>& bytes, bool twiceSummed, uint32_t frames,
                                 CompressedChannel* outcome = nullptr) {
    QINPUT_MEM stream(bytes.data(), uint32_t(bytes.size()));
    stream.littleEndian = 1;
    std::vector<Value> values;
    const CompressedChannel channel =
        DecodeCompressedChannel(stream, uint32_t(bytes.size()), twiceSummed, frames, frames, 0, values);
    if (outcome) *outcome = channel;
    return values;
}

std::vector<int16_t> Widened(const std::vector<int8_t>& values) { return std::vector<int16_t>(values.begin(), values.end()); }

// The decoded values of either width as 16-bit numbers, for one comparison.
std::vector<int16_t> RoundTrip(const std::vector<int16_t>& values, bool sixteenBit, bool twiceSummed,
                               CompressionCounts* counts) {
    const std::vector<uint8_t> bytes = CompressSampleChannel(values, sixteenBit, twiceSummed, counts);
    const uint32_t frames = uint32_t(values.size());
    if (sixteenBit) return DecodeChannel<int16_t>(bytes, twiceSummed, frames);
    return Widened(DecodeChannel<int8_t>(bytes, twiceSummed, frames));
}

struct RoundTripCase {
    const char* name;
    bool sixteenBit;
    bool twiceSummed;
    std::vector<int16_t> values;
    CompressionCounts expected;  // the width changes that the values need
};

class CompressedRoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CompressedRoundTripTest, DecodesTheValuesThatWereCompressed) {
    const RoundTripCase& c = GetParam();
    CompressionCounts counts;
    EXPECT_EQ(RoundTrip(c.values, c.sixteenBit, c.twiceSummed, &counts), c.values);
    EXPECT_EQ(counts.belowSeven, c.expected.belowSeven);
    EXPECT_EQ(counts.middle, c.expected.middle);
    EXPECT_EQ(counts.top, c.expected.top);
    EXPECT_EQ(counts.blocks, c.expected.blocks);
}

INSTANTIATE_TEST_SUITE_P(
    WidthChanges, CompressedRoundTripTest,
    testing::Values(
        // 9 -> 3 at the top width; 3 -> 8 below seven; 8 -> 2 in the middle widths; 2 -> 9 below seven.
        RoundTripCase{"eightBitEveryPath", false, false, {3, 103, 104, -128}, {2, 1, 1, 1}},
        // 17 -> 5 at the top; 5 -> 16 below seven; 16 -> 1 in the middle; 1 -> 17 below seven.
        RoundTripCase{"sixteenBitEveryPath", true, false, {-9, 20000, 20000, -32768}, {2, 1, 1, 1}},
        // The second variant stores the sum of the sums: steps of 1, 2, 3, 4, 5, 0 are the values 1, 1,
        // 1, 1, 1, -5, so 9 -> 2 at the top and 2 -> 4 below seven.
        RoundTripCase{"eightBitTwiceSummed", false, true, {1, 3, 6, 10, 15, 15}, {1, 0, 1, 1}},
        // Values 1000 four times, then -4000: 17 -> 11 at the top, 11 -> 13 in the middle.
        RoundTripCase{"sixteenBitTwiceSummed", true, true, {1000, 3000, 6000, 10000, 10000}, {0, 1, 1, 1}}),
    [](const testing::TestParamInfo<RoundTripCase>& row) { return std::string(row.param.name); });

}  // namespace
