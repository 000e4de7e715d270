#include "loaders/compressed_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <random>

#include "io/memory_input.h"
#include "support/case_name.h"
#include "support/it_writer.h"
#include "support/plain_sample_decoder.h"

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

void PrintTo(const RoundTripCase& row, std::ostream* out) {
    *out << row.name;
}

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
    CaseName());

// Bit streams written out by hand (bits least significant first), with the values they stand for.
struct HandWrittenCase {
    const char* name;
    bool sixteenBit;
    bool twiceSummed;
    std::vector<uint8_t> bits;
    std::vector<int16_t> values;
    uint32_t bitsUsed;
};

void PrintTo(const HandWrittenCase& row, std::ostream* out) {
    *out << row.name;
}

// 8-bit: at width 9 the values 5 and -3 (0x0FD); 0x102 changes to width 3; 3; at width 3 the value 4
// changes, the next 3 bits (5) giving 6, one more since 6 >= 3: width 7; at width 7, 68 is -60, and 61
// (59 + 2) changes to width 2; 1; at width 2 the value 2 changes, 3 bits (7) giving 8 + 1 = 9; 0x7F.
const std::vector<uint8_t> kEightBitStream = {0x05, 0xFA, 0x09, 0x1C, 0x4B, 0xEC, 0xE5, 0xFF, 0x00};
// 16-bit: at width 17 the value 1000; 0x10004 changes to width 5; at width 5 the value 16 changes, 4
// bits (10) giving 11 + 1 = 12; at width 12, 2096 is -2000, and 2055 (2039 + 16) changes to 16 + 1 = 17;
// 0x7FFF and 0x1000 (the sum wraps at 16 bits).
const std::vector<uint8_t> kSixteenBitStream = {0xE8, 0x03, 0x08, 0x00, 0x42, 0x85, 0xC1,
                                                0x03, 0xFC, 0xFF, 0x03, 0x00, 0x01};

class CompressedHandWrittenTest : public testing::TestWithParam<HandWrittenCase> {};

TEST_P(CompressedHandWrittenTest, DecodesToTheKnownValuesUsingEveryBitOnce) {
    const HandWrittenCase& c = GetParam();
    std::vector<int16_t> values(c.values.size() + 4, 0x55);
    DecodedBlock block;
    if (c.sixteenBit) {
        block = DecodeCompressedBlock(c.bits.data(), uint32_t(c.bits.size()), uint32_t(c.values.size()), c.twiceSummed,
                                      values.data());
    } else {
        std::vector<int8_t> narrow(values.size(), 0x55);
        block = DecodeCompressedBlock(c.bits.data(), uint32_t(c.bits.size()), uint32_t(c.values.size()), c.twiceSummed,
                                      narrow.data());
        values = Widened(narrow);
    }
    EXPECT_EQ(block.values, c.values.size());
    EXPECT_EQ(block.bitsUsed, c.bitsUsed);
    EXPECT_EQ(std::vector<int16_t>(values.begin(), values.begin() + c.values.size()), c.values);
    EXPECT_EQ(values[c.values.size()], 0x55) << "nothing is written past the values asked for";
}

INSTANTIATE_TEST_SUITE_P(
    Streams, CompressedHandWrittenTest,
    testing::Values(
        HandWrittenCase{"eightBit", false, false, kEightBitStream, {5, 2, 5, -55, -54, 73}, 66},
        // The second variant stores the running sum of those values.
        HandWrittenCase{"eightBitTwiceSummed", false, true, kEightBitStream, {5, 7, 12, -43, -97, -24}, 66},
        HandWrittenCase{"sixteenBit", true, false, kSixteenBitStream, {1000, -1000, 31767, -29673}, 101},
        HandWrittenCase{"sixteenBitTwiceSummed", true, true, kSixteenBitStream, {1000, 0, 31767, 2094}, 101}),
    CaseName());

// Damaged blocks: decoding stops at the damage, keeping the values before it.
struct DamagedBlockCase {
    const char* name;
    bool sixteenBit;
    std::vector<uint8_t> bits;
    uint32_t count;
    uint32_t decoded;
};

void PrintTo(const DamagedBlockCase& row, std::ostream* out) {
    *out << row.name;
}

class CompressedDamagedBlockTest : public testing::TestWithParam<DamagedBlockCase> {};

TEST_P(CompressedDamagedBlockTest, StopsAtTheDamage) {
    const DamagedBlockCase& c = GetParam();
    std::vector<int16_t> wide(c.count, 0x55);
    std::vector<int8_t> narrow(c.count, 0x55);
    const DecodedBlock block =
        c.sixteenBit ? DecodeCompressedBlock(c.bits.data(), uint32_t(c.bits.size()), c.count, false, wide.data())
                     : DecodeCompressedBlock(c.bits.data(), uint32_t(c.bits.size()), c.count, false, narrow.data());
    EXPECT_EQ(block.values, c.decoded);
    EXPECT_LE(block.bitsUsed, c.bits.size() * 8);
    if (c.decoded < c.count) {
        EXPECT_EQ(c.sixteenBit ? wide[c.decoded] : narrow[c.decoded], 0x55);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, CompressedDamagedBlockTest,
    testing::Values(
        // The hand-written streams cut short: the values whose bits are all there are kept.
        DamagedBlockCase{"eightBitBitsEndBeforeTheValues", false, {0x05, 0xFA, 0x09, 0x1C, 0x4B}, 6, 3},
        DamagedBlockCase{"sixteenBitBitsEndBeforeTheValues", true, {0xE8, 0x03, 0x08, 0x00, 0x42, 0x85}, 4, 1},
        // 0x101 changes to width 2; 1, 1; the value 2 announces a change whose 3 bits are not there.
        DamagedBlockCase{"newWidthCutOff", false, {0x01, 0x4B}, 4, 2},
        // 5, then 0x1FF: the new width (0x1FF + 1) & 0xFF is 0.
        DamagedBlockCase{"eightBitWidthZero", false, {0x05, 0xFE, 0x07, 0xFF, 0xFF}, 4, 1},
        // 5, then 0x109: the new width is 10, above the limit of 9.
        DamagedBlockCase{"eightBitWidthAboveTheLimit", false, {0x05, 0x12, 0x02, 0xFF, 0xFF}, 4, 1},
        // 5, then 0x10011: the new width is 18, above the limit of 17.
        DamagedBlockCase{"sixteenBitWidthAboveTheLimit", true, {0x05, 0x00, 0x22, 0x00, 0x02, 0xFF, 0xFF}, 4, 1},
        DamagedBlockCase{"noBitsAtAll", true, {}, 3, 0}),
    CaseName());

// A wave that needs many widths, longer than one block of either sample width.
std::vector<int16_t> LongWave(size_t frames, int amplitude) {
    std::vector<int16_t> values(frames);
    for (size_t i = 0; i < frames; ++i) {
        const int phase = int(i % 200);
        values[i] = int16_t((phase < 100 ? phase - 50 : 150 - phase) * amplitude / 50 + int(i % 7) - 3);
    }
    return values;
}

TEST(CompressedChannelTest, ValuesLongerThanOneBlockGoOnInBlocksThatStartAfresh) {
    for (const bool sixteenBit : {false, true}) {
        SCOPED_TRACE(sixteenBit ? "16-bit" : "8-bit");
        const uint32_t blockValues = sixteenBit ? kCompressedBlockValues16 : kCompressedBlockValues8;
        const std::vector<int16_t> values = LongWave(blockValues + blockValues / 4, sixteenBit ? 30000 : 120);
        CompressionCounts counts;
        const std::vector<uint8_t> bytes = CompressSampleChannel(values, sixteenBit, true, &counts);
        ASSERT_EQ(counts.blocks, 2);
        EXPECT_EQ(RoundTrip(values, sixteenBit, true, nullptr), values);

        // The second block alone decodes to the values after the first block's: its sums start at 0.
        const uint32_t firstBytes = bytes[0] | uint32_t(bytes[1]) << 8;
        const std::vector<uint8_t> second(bytes.begin() + 2 + firstBytes, bytes.end());
        const uint32_t rest = uint32_t(values.size()) - blockValues;
        const std::vector<int16_t> tail(values.begin() + blockValues, values.end());
        if (sixteenBit)
            EXPECT_EQ(DecodeChannel<int16_t>(second, true, rest), tail);
        else
            EXPECT_EQ(Widened(DecodeChannel<int8_t>(second, true, rest)), tail);
    }
}

// An encoder that narrows the width only for runs of narrow values writes fewer changes, and still the
// same values; values at a width wider than they need decode as well.
TEST(CompressedChannelTest, ValuesWrittenWiderThanTheyNeedDecodeTheSame) {
    for (const bool sixteenBit : {false, true}) {
        SCOPED_TRACE(sixteenBit ? "16-bit" : "8-bit");
        // A sine, whose steps from value to value keep growing and shrinking.
        std::vector<int16_t> values(3000);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = int16_t(std::lround((sixteenBit ? 8000 : 90) * std::sin(double(i) / 15)));
        CompressionCounts narrowest;
        CompressionCounts lazy;
        CompressSampleChannel(values, sixteenBit, false, &narrowest);
        const std::vector<uint8_t> bytes = CompressSampleChannel(values, sixteenBit, false, &lazy, 16);
        EXPECT_LT(lazy.belowSeven + lazy.middle + lazy.top, (narrowest.belowSeven + narrowest.middle + narrowest.top) / 2);
        if (sixteenBit)
            EXPECT_EQ(DecodeChannel<int16_t>(bytes, false, 3000), values);
        else
            EXPECT_EQ(Widened(DecodeChannel<int8_t>(bytes, false, 3000)), values);
    }
}

// The decoder against the plain one on streams of random bits, which are mostly damage: the same
// values, stopping at the same bit.
TEST(CompressedBlockTest, RandomStreamsDecodeAsThePlainDecoderReadsThem) {
    std::mt19937 random(2024);
    int longRuns = 0;  // rounds that decoded more than 50 values
    for (int round = 0; round < 4000; ++round) {
        const bool sixteenBit = round % 2 == 1;
        const bool twiceSummed = round % 4 >= 2;
        std::vector<uint8_t> bits(random() % 64);
        // Mostly small bytes, so that narrow widths and long runs of values come up, not only damage.
        for (uint8_t& byte : bits) byte = uint8_t(random() % 4 == 0 ? random() : random() % 3);
        const uint32_t count = random() % 300;
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<int16_t> expected;
        const DecodedBlock plain =
            DecodeCompressedBlockPlainly(bits.data(), uint32_t(bits.size()), count, sixteenBit, twiceSummed, &expected);
        std::vector<int16_t> wide(count);
        std::vector<int8_t> narrow(count);
        const DecodedBlock block =
            sixteenBit ? DecodeCompressedBlock(bits.data(), uint32_t(bits.size()), count, twiceSummed, wide.data())
                       : DecodeCompressedBlock(bits.data(), uint32_t(bits.size()), count, twiceSummed, narrow.data());
        if (!sixteenBit) wide = Widened(narrow);
        wide.resize(block.values);
        ASSERT_EQ(block.values, plain.values);
        ASSERT_EQ(block.bitsUsed, plain.bitsUsed);
        ASSERT_EQ(wide, expected);
        longRuns += block.values > 50;
    }
    EXPECT_GT(longRuns, 400) << "the streams are not all damage";
}

// One channel's run of blocks, as the file holds it or damaged.
struct ChannelCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t frames;
    uint32_t decoded;
    bool complete;
};

void PrintTo(const ChannelCase& row, std::ostream* out) {
    *out << row.name;
}

// Its byte count, then the bits. Made at its full size: GCC 12 at -O3 takes the growth of a two-byte
// vector by insert for a copy past its end.
std::vector<uint8_t> Block(const std::vector<uint8_t>& bits, uint32_t byteCount) {
    std::vector<uint8_t> block(2 + bits.size());
    block[0] = uint8_t(byteCount);
    block[1] = uint8_t(byteCount >> 8);
    std::copy(bits.begin(), bits.end(), block.begin() + 2);
    return block;
}

std::vector<uint8_t> Joined(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class CompressedChannelDamageTest : public testing::TestWithParam<ChannelCase> {};

TEST_P(CompressedChannelDamageTest, KeepsWhatWasDecodedAndReadsNothingPastTheEnd) {
    const ChannelCase& c = GetParam();
    CompressedChannel outcome;
    const std::vector<int8_t> values = DecodeChannel<int8_t>(c.bytes, false, c.frames, &outcome);
    EXPECT_EQ(outcome.decoded, c.decoded);
    EXPECT_EQ(values.size(), c.decoded);
    EXPECT_EQ(outcome.complete, c.complete);
    const std::vector<int8_t> known = {5, 2, 5, -55, -54, 73};
    EXPECT_EQ(values, std::vector<int8_t>(known.begin(), known.begin() + std::min<size_t>(c.decoded, 6)));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CompressedChannelDamageTest,
    testing::Values(
        ChannelCase{"wholeBlock", Block(kEightBitStream, 9), 6, 6, true},
        // The byte count claims more than the file holds: the bytes that are there are decoded.
        ChannelCase{"byteCountPastTheEnd", Block(kEightBitStream, 900), 6, 6, false},
        ChannelCase{"blockCutByTheEnd", Block({0x05, 0xFA, 0x09, 0x1C, 0x4B}, 9), 6, 3, false},
        ChannelCase{"byteCountCutByTheEnd", {0x09}, 6, 0, false},
        ChannelCase{"noBlockAtAll", {}, 6, 0, false},
        // A sample longer than its blocks: one block holds 6 values, the header claims 40000.
        ChannelCase{"sampleLongerThanItsBlocks", Block(kEightBitStream, 9), 40000, 6, false},
        // A damaged block (0x1FF asks for width 0) ends the decoding, even where a sound block follows.
        ChannelCase{"damagedBlockBeforeASoundOne", Joined(Block({0xFF, 0xFF}, 2), Block(kEightBitStream, 9)),
                    kCompressedBlockValues8 + 6, 0, false}),
    CaseName());

TEST(CompressedChannelTest, WalksOverTheRunToWhatFollowsIt) {
    // Two blocks of 8-bit values, of which only 3 are kept, then one byte that follows the run.
    const std::vector<int16_t> values = LongWave(kCompressedBlockValues8 + 10, 100);
    std::vector<uint8_t> bytes = CompressSampleChannel(values, false, false);
    bytes.push_back(0xAB);
    const uint32_t frames = uint32_t(values.size());
    for (const uint32_t walkLimit : {frames, uint32_t(0)}) {
        SCOPED_TRACE(walkLimit);
        QINPUT_MEM stream(bytes.data(), uint32_t(bytes.size()));
        stream.littleEndian = 1;
        std::vector<int8_t> kept;
        const CompressedChannel channel =
            DecodeCompressedChannel(stream, uint32_t(bytes.size()), false, frames, 3, walkLimit, kept);
        EXPECT_EQ(channel.decoded, 3u);
        EXPECT_EQ(Widened(kept), std::vector<int16_t>(values.begin(), values.begin() + 3));
        if (walkLimit > 0) {
            EXPECT_TRUE(channel.complete);
            EXPECT_EQ(channel.passedOver, 10u) << "the second block, walked over";
            EXPECT_EQ(stream.ReadByte(), 0xAB);
        } else {
            EXPECT_FALSE(channel.complete);
            EXPECT_EQ(channel.passedOver, 0u);
        }
    }
}

}  // namespace
