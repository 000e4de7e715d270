#include "loaders/prepared_sample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/memory_input.h"
#include "loaders/compressed_sample.h"
#include "loaders/sample.h"
#include "support/case_name.h"
#include "support/it_writer.h"

// The frames of compressed and stereo samples as they are handed to the driver: signed, in the
// sample's width, little-endian; mono, or stereo ones with both channels when asked.

namespace {

struct PreparedCase {
    const char* name;
    uint8_t storageFlags;  // besides SAMPLE_HEADER_HAS_DATA
    uint8_t convertFlags;
    uint32_t length;
    std::vector<uint8_t> data;
    uint32_t frameLimit;
    uint32_t walkLimit;
    std::vector<int16_t> frames;  // expected, in the sample's width
    uint64_t passedOver;
    std::vector<int16_t> bothChannels = {};  // expected of a stereo sample kept stereo
};

void PrintTo(const PreparedCase& row, std::ostream* out) {
    *out << row.name;
}

std::vector<uint8_t> Compressed(const std::vector<int16_t>& values, bool sixteenBit, bool twiceSummed = false) {
    return CompressSampleChannel(values, sixteenBit, twiceSummed);
}

std::vector<uint8_t> Joined(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<int16_t> Joined16(std::vector<int16_t> first, const std::vector<int16_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<uint8_t> LittleEndianWords(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (const uint16_t word : words) bytes.insert(bytes.end(), {uint8_t(word), uint8_t(word >> 8)});
    return bytes;
}

class PreparedFramesTest : public testing::TestWithParam<PreparedCase> {};

TEST_P(PreparedFramesTest, HandsOverSignedFramesMonoOrBothChannels) {
    const PreparedCase& c = GetParam();
    const uint8_t storage = SAMPLE_HEADER_HAS_DATA | c.storageFlags;
    const bool stereo = (storage & SAMPLE_HEADER_STEREO) != 0;
    for (const bool keepStereo : {false, true}) {
        SCOPED_TRACE(keepStereo ? "kept stereo" : "mixed down");
        QINPUT_MEM source(c.data.data(), uint32_t(c.data.size()));
        source.littleEndian = 1;
        PreparedFrames prepared(source, uint32_t(c.data.size()), storage, c.convertFlags, c.length, c.frameLimit,
                                c.walkLimit, keepStereo);
        const bool both = keepStereo && stereo;
        const std::vector<int16_t>& values = both ? c.bothChannels : c.frames;
        EXPECT_EQ(prepared.Stereo(), both);
        ASSERT_EQ(prepared.Frames(), values.size() / (both ? 2 : 1));
        EXPECT_EQ(prepared.PassedOver(), c.passedOver);

        const bool sixteenBit = (storage & SAMPLE_HEADER_16BIT) != 0;
        std::vector<uint8_t> expected;
        for (const int16_t value : values) {
            expected.push_back(uint8_t(value));
            if (sixteenBit) expected.push_back(uint8_t(uint16_t(value) >> 8));
        }
        QINPUT& frames = prepared.Stream();
        EXPECT_EQ(frames.Size(), expected.size());
        std::vector<uint8_t> got(expected.size());
        EXPECT_EQ(frames.ReadBlock(got.data(), uint32_t(got.size())), 1);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(frames.ReadByte(), -1) << "nothing after the frames";
    }
}

const std::vector<int16_t> kLeft8 = {10, -20, 100, -128, 127, -3};
const std::vector<int16_t> kRight8 = {20, 20, 100, -128, 126, 0};
// (left + right) / 2, the halves taken toward zero.
const std::vector<int16_t> kMixed8 = {15, 0, 100, -128, 126, -1};
const std::vector<int16_t> kLeft16 = {1000, -32768, 32767, -7, 12345};
const std::vector<int16_t> kRight16 = {-1000, -32768, 32765, 0, 12346};
const std::vector<int16_t> kMixed16 = {0, -32768, 32766, -3, 12345};
constexpr uint8_t kSigned = SAMPLE_CONVERT_SIGNED;
constexpr uint8_t kStereo = SAMPLE_HEADER_STEREO;
constexpr uint8_t kCompressed = SAMPLE_HEADER_COMPRESSED;
constexpr uint8_t k16 = SAMPLE_HEADER_16BIT;
constexpr uint32_t kNoLimit = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Forms, PreparedFramesTest,
    testing::Values(
        PreparedCase{"compressed8Bit", kCompressed, kSigned, 6, Compressed(kLeft8, false), kNoLimit, 0, kLeft8, 0},
        PreparedCase{"compressed16BitTwiceSummed", kCompressed | k16, kSigned | SAMPLE_CONVERT_TWICE_SUMMED, 5,
                     Compressed(kLeft16, true, true), kNoLimit, 0, kLeft16, 0},
        // Decoded values are signed whatever the conversion flags say.
        PreparedCase{"compressedMarkedUnsigned", kCompressed, 0, 6, Compressed(kLeft8, false), kNoLimit, 0, kLeft8, 0},
        PreparedCase{"compressed8BitStereo", kCompressed | kStereo, kSigned, 6,
                     Joined(Compressed(kLeft8, false), Compressed(kRight8, false)), kNoLimit, kNoLimit, kMixed8, 0,
                     Joined16(kLeft8, kRight8)},
        PreparedCase{"compressed16BitStereo", kCompressed | kStereo | k16, kSigned, 5,
                     Joined(Compressed(kLeft16, true), Compressed(kRight16, true)), kNoLimit, kNoLimit, kMixed16, 0,
                     Joined16(kLeft16, kRight16)},
        PreparedCase{"plain8BitStereo", kStereo, kSigned, 3, {10, 0xEC, 0x7F, 20, 20, 0x7E}, kNoLimit, 0, {15, 0, 126}, 0,
                     {10, -20, 127, 20, 20, 126}},
        PreparedCase{"plain8BitStereoUnsigned", kStereo, 0, 2, {0x00, 0xFF, 0x80, 0xFF}, kNoLimit, 0, {-64, 127}, 0,
                     {-128, 127, 0, 127}},
        PreparedCase{"plain16BitStereoUnsigned", kStereo | k16, 0, 2, LittleEndianWords({0x0000, 0xFFFF, 0x8000, 0xFFFF}),
                     kNoLimit, 0, {-16384, 32767}, 0, {-32768, 32767, 0, 32767}},
        // Cut by the end of the file: a frame is there when its right value is.
        PreparedCase{"plainStereoRightChannelCut", kStereo, kSigned, 4, {1, 2, 3, 4, 10, 20}, kNoLimit, 0, {5, 11}, 0,
                     {1, 2, 10, 20}},
        PreparedCase{"plainStereoRightChannelMissing", kStereo, kSigned, 4, {1, 2, 3, 4}, kNoLimit, 0, {}, 0, {}},
        // The right channel's block holds two values (the second one wide, so that the bits left in
        // its last byte make no third).
        PreparedCase{"compressedStereoRightChannelShort", kCompressed | kStereo, kSigned, 6,
                     Joined(Compressed(kLeft8, false), Compressed({20, 120}, false)), kNoLimit, kNoLimit, {15, 50}, 0,
                     {10, -20, 20, 120}},
        PreparedCase{"compressedStereoRightChannelMissing", kCompressed | kStereo, kSigned, 6, Compressed(kLeft8, false),
                     kNoLimit, kNoLimit, {}, 0, {}},
        // At most frameLimit frames; the rest of a left channel is walked over to the right one, within
        // walkLimit.
        PreparedCase{"compressedCutToTheLimit", kCompressed, kSigned, 6, Compressed(kLeft8, false), 4, 0,
                     {10, -20, 100, -128}, 0},
        PreparedCase{"plainStereoCutToTheLimit", kStereo, kSigned, 3, {10, 0xEC, 0x7F, 20, 20, 0x7E}, 2, 0, {15, 0}, 0,
                     {10, -20, 20, 20}}),
    CaseName());

// A left channel of two blocks of which only the first frames are stored: its second block is walked
// over to reach the right channel, and counted; without room to walk, no right channel is found.
TEST(PreparedFramesLimitTest, TheLeftChannelIsWalkedOverWithinTheLimit) {
    const uint32_t length = kCompressedBlockValues8 + 100;
    std::vector<int16_t> left(length, 0);
    std::vector<int16_t> right(length, 0);
    for (uint32_t i = 0; i < length; ++i) {
        left[i] = int16_t(i % 50);
        right[i] = int16_t(-(int(i) % 30));
    }
    const std::vector<uint8_t> data = Joined(Compressed(left, false), Compressed(right, false));
    for (const uint32_t walkLimit : {uint32_t(100), uint32_t(99)}) {
        SCOPED_TRACE(walkLimit);
        QINPUT_MEM source(data.data(), uint32_t(data.size()));
        source.littleEndian = 1;
        PreparedFrames prepared(source, uint32_t(data.size()), SAMPLE_HEADER_HAS_DATA | kCompressed | kStereo, kSigned,
                                length, kCompressedBlockValues8, walkLimit, false);
        if (walkLimit == 100) {
            EXPECT_EQ(prepared.PassedOver(), 100u);
            ASSERT_EQ(prepared.Frames(), kCompressedBlockValues8);
            std::vector<int8_t> frames(prepared.Frames());
            prepared.Stream().ReadBlock(frames.data(), prepared.Frames());
            for (uint32_t i = 0; i < prepared.Frames(); ++i)
                ASSERT_EQ(frames[i], (left[i] + right[i]) / 2) << "frame " << i;
        } else {
            EXPECT_EQ(prepared.PassedOver(), 0u);
            EXPECT_EQ(prepared.Frames(), 0u);
        }
    }
}

}  // namespace
