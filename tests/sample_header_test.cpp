/*
 * Loads sample files built in memory and compares three results: the fields of the Sample, the
 * call that the RecordingDriver noted, and the count that Load answered. The fixture's Load wraps
 * a record's bytes in a MemoryStream, reads a fresh Sample from it and keeps the answer in taken.
 * Driver settings such as sampleSlotLimit and readSampleData have to be made before Load, because
 * the driver is called inside it. The later tests turn fullFormat on, where compressed and stereo
 * records are decoded instead of refused.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "drivers/driver.h"
#include "io/quovel_exception.h"
#include "loaders/load_limits.h"
#include "loaders/sample.h"
#include "support/case_name.h"
#include "support/it_writer.h"
#include "support/recording_driver.h"

namespace {

// A file holding one sample header at 0 and its data right behind it (or where dataOffset says).
std::vector<uint8_t> SampleFile(const ItSample& sample) {
    std::vector<uint8_t> bytes = BuildSampleHeader(sample, kSampleHeaderBytes);
    bytes.insert(bytes.end(), sample.data.begin(), sample.data.end());
    return bytes;
}

class SampleHeaderTest : public testing::Test {
protected:
    // Loads the sample; the record stays alive (its destructor unloads) until the test ends.
    Sample& Load(const ItSample& record, uint32_t storeLimit = UINT32_MAX, const LoadOptions& options = LoadOptions{}) {
        // The stream is replaced first and the sample second. A second Load in one test therefore
        // destroys the earlier Sample, which unloads its handle, and leaves references to it
        // dangling.
        memory = std::make_unique<MemoryStream>(SampleFile(record));
        sample = std::make_unique<Sample>();
        // When Load throws, the assignment is not reached and taken keeps its previous value.
        taken = sample->Load(driver, memory->Stream(), storeLimit, options);
        return *sample;
    }
    Sample& LoadFullFormat(const ItSample& record, uint32_t storeLimit = UINT32_MAX) {
        LoadOptions options;
        options.fullFormat = true;
        return Load(record, storeLimit, options);
    }
    // Returns the message that Load threw. An exception of another type is not caught here and
    // fails the test through the framework.
    std::string Failure(const ItSample& record, const LoadOptions& options = LoadOptions{}) {
        try {
            Load(record, UINT32_MAX, options);
        } catch (const QuovelException& error) {
            return error.message;
        }
        return "";
    }

    // Members are destroyed in reverse order, so the sample goes first and its destructor can
    // still unload into a live driver. Declaring driver below sample would break that.
    RecordingDriver driver;
    std::unique_ptr<MemoryStream> memory;
    std::unique_ptr<Sample> sample;
    uint32_t taken = 0;  // what the last Load answered
};

ItSample EightBitSample(size_t frames) {
    ItSample sample;
    // Frame i holds i modulo 256, so a byte the driver read tells which frame it came from.
    for (size_t i = 0; i < frames; ++i) sample.data.push_back(static_cast<uint8_t>(i));
    return sample;
}

}  // namespace

TEST_F(SampleHeaderTest, LoadKeepsTheHeaderAndHandsTheDataToTheDriver) {
    ItSample record = EightBitSample(100);
    record.fileName = "KICK.WAV";
    record.globalVolume = 50;
    record.defaultVolume = 40;
    record.name = "kick drum";
    record.defaultPan = 0x80 | 20;
    record.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP;
    record.loopBegin = 10;
    record.loopEnd = 90;
    record.c5Speed = 22050;
    // The sustain points are set without SAMPLE_HEADER_SUSTAIN, and the expected format has no
    // sustain bit: the flag decides, not the points.
    record.sustainBegin = 5;
    record.sustainEnd = 6;
    record.vibratoSpeed = 1;
    record.vibratoDepth = 2;
    record.vibratoRate = 3;
    record.vibratoWaveform = 4;
    driver.readSampleData = true;
    const Sample& loaded = Load(record);

    EXPECT_STREQ(loaded.fileName, "KICK.WAV");
    EXPECT_EQ(loaded.globalVolume, 50);
    EXPECT_EQ(loaded.defaultVolume, 40);
    EXPECT_EQ(std::string(loaded.name, 9), "kick drum");
    EXPECT_EQ(loaded.defaultPan, 0x80 | 20);
    EXPECT_EQ(loaded.length, 100u);
    EXPECT_EQ(loaded.c5Speed, 22050u);
    EXPECT_EQ(loaded.dataOffset, kSampleHeaderBytes);
    EXPECT_EQ(loaded.vibratoSpeed, 1);
    EXPECT_EQ(loaded.vibratoDepth, 2);
    EXPECT_EQ(loaded.vibratoRate, 3);
    EXPECT_EQ(loaded.vibratoWaveform, 4);
    EXPECT_EQ(loaded.format, SAMPLE_LOOP | SAMPLE_SIGNED);

    ASSERT_EQ(driver.sampleLoads.size(), 1u);
    const RecordedSampleLoad& call = driver.sampleLoads[0];
    EXPECT_EQ(call.streamPosition, int64_t(kSampleHeaderBytes));
    EXPECT_EQ(call.length, 100u);
    EXPECT_EQ(call.loopBegin, 10u);
    EXPECT_EQ(call.loopEnd, 90u);
    EXPECT_EQ(call.format, SAMPLE_LOOP | SAMPLE_SIGNED);
    ASSERT_FALSE(call.firstBytes.empty());
    EXPECT_EQ(call.firstBytes[5], 5);
    EXPECT_EQ(loaded.handle, call.handle);
    // Zero is a valid handle, the first one given out; a sample the driver does not hold has -1.
    EXPECT_EQ(loaded.handle, 0);
}

struct FormatCase {
    uint8_t storageFlags;
    uint8_t convertFlags;
    uint16_t format;
};

std::string Describe(const FormatCase& c) {
    char text[48];
    std::snprintf(text, sizeof text, "flags %02X, convert %02X", unsigned(c.storageFlags), unsigned(c.convertFlags));
    return text;
}

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << Describe(c);
}

class SampleFormatTest : public SampleHeaderTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(SampleFormatTest, EachFlagComesFromOneHeaderBit) {
    const FormatCase c = GetParam();
    ItSample record = EightBitSample(64);
    record.flags = SAMPLE_HEADER_HAS_DATA | c.storageFlags;
    record.convertFlags = c.convertFlags;
    // Both loops need a range that is not empty: a loop ending where it begins loses its flags on
    // load, and the expected loop bits would be missing.
    record.loopEnd = 32;
    record.sustainEnd = 16;
    Load(record);
    ASSERT_EQ(driver.sampleLoads.size(), 1u);
    EXPECT_EQ(driver.sampleLoads[0].format, c.format);
    EXPECT_EQ(sample->format, c.format);
}

// In the sixth row 0x02 gives 0x01, 0x10 gives 0x08 and convert bit 0x01 gives 0x02, together
// 0x0B. The third row joins the first two: 0x18 | 0x60 = 0x78. The last sets all convert bits but
// the lowest and expects none of them in the format.
INSTANTIATE_TEST_SUITE_P(
    Flags, SampleFormatTest,
    testing::Values(FormatCase{0x10 | 0x40, 0, 0x18}, FormatCase{0x20 | 0x80, 0, 0x60},
                    FormatCase{0x10 | 0x20 | 0x40 | 0x80, 0, 0x78}, FormatCase{0x02, 0, 0x01},
                    FormatCase{0x00, 0x01, 0x02}, FormatCase{0x02 | 0x10, 0x01, 0x0B},
                    FormatCase{0x00, 0xFE, 0x00}),
    DescribedCaseName());

TEST_F(SampleHeaderTest, WithoutDataTheDriverIsNotTouched) {
    ItSample record = EightBitSample(10);
    // With data present, the stereo or the compressed bit makes Load throw. Here
    // SAMPLE_HEADER_HAS_DATA is off, and that has to be decided before the form of the data is
    // judged.
    record.flags = SAMPLE_HEADER_STEREO | SAMPLE_HEADER_COMPRESSED | SAMPLE_HEADER_16BIT;
    const Sample& loaded = Load(record);
    EXPECT_EQ(loaded.handle, -1);
    EXPECT_TRUE(driver.sampleLoads.empty());
    // Runs the destructor now, so that its unload calls would show; loaded dangles from here on.
    sample.reset();
    EXPECT_TRUE(driver.sampleUnloads.empty()) << "a sample without a handle gives nothing back";
}

TEST_F(SampleHeaderTest, DestructionGivesTheStoredDataBack) {
    Load(EightBitSample(10));
    const int32_t handle = sample->handle;
    ASSERT_GE(handle, 0);
    sample.reset();
    EXPECT_EQ(driver.sampleUnloads, std::vector<int32_t>{handle});
}

// A full driver is no failure: Load returns normally with handle -1, and the destructor must not
// hand that -1 to the driver.
TEST_F(SampleHeaderTest, DriverWithoutRoomLeavesNoHandle) {
    driver.sampleSlotLimit = 0;
    EXPECT_EQ(Load(EightBitSample(10)).handle, -1);
    sample.reset();
    EXPECT_TRUE(driver.sampleUnloads.empty());
}

TEST_F(SampleHeaderTest, FailuresHaveTheirOwnMessages) {
    ItSample wrong = EightBitSample(4);
    wrong.signature = "IMPI";
    EXPECT_EQ(Failure(wrong), "Not a sample");
    wrong.signature = std::string(4, '\0');
    EXPECT_EQ(Failure(wrong), "Not a sample");

    ItSample stereo = EightBitSample(4);
    stereo.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_STEREO;
    EXPECT_EQ(Failure(stereo), "Stereo samples not supportede");

    ItSample compressed = EightBitSample(4);
    compressed.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_COMPRESSED;
    EXPECT_EQ(Failure(compressed), "Bit 3 samples not supported");
    // Holds for all four refusals above: each comes before the driver call, so a refused sample
    // takes no slot.
    EXPECT_TRUE(driver.sampleLoads.empty());
}

// Hostile lengths: the record and the driver call both get the frames the file really holds.
TEST_F(SampleHeaderTest, LengthPastTheEndIsCutToTheData) {
    ItSample record = EightBitSample(50);
    // The 1000 frames claimed are cut to the 50 bytes present, and the loop end follows from 900
    // to 50. The loop from 40 to 50 still holds frames, so its flag stays; the sustain loop
    // already fits.
    record.length = 1000;
    record.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP | SAMPLE_HEADER_SUSTAIN;
    record.loopBegin = 40;
    record.loopEnd = 900;
    record.sustainBegin = 10;
    record.sustainEnd = 20;
    const Sample& loaded = Load(record);
    EXPECT_EQ(loaded.length, 50u);
    EXPECT_EQ(loaded.loopBegin, 40u);
    EXPECT_EQ(loaded.loopEnd, 50u);
    EXPECT_EQ(loaded.sustainEnd, 20u);
    EXPECT_EQ(loaded.format, SAMPLE_LOOP | SAMPLE_SUSTAIN | SAMPLE_SIGNED);
    EXPECT_EQ(driver.sampleLoads.at(0).length, 50u);
    EXPECT_EQ(driver.sampleLoads.at(0).loopEnd, 50u);
}

TEST_F(SampleHeaderTest, SixteenBitLengthCountsTwoBytesPerFrame) {
    ItSample record;
    record.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_16BIT;
    record.data.assign(21, 0);  // ten whole frames and a stray byte
    record.length = 0xFFFFFFFFu;
    EXPECT_EQ(Load(record).length, 10u);
}

// Points are held in range, and a loop with nothing between them is dropped. 100 to 200 in 30
// frames becomes 30 to 30; 20 to 10 becomes 10 to 10, the begin pulled down to the end. The
// ping-pong flags go with their loops.
TEST_F(SampleHeaderTest, LoopsThatEndUpEmptyAreSwitchedOff) {
    ItSample record = EightBitSample(30);
    record.length = 500;
    record.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP | SAMPLE_HEADER_PINGPONG | SAMPLE_HEADER_SUSTAIN |
                   SAMPLE_HEADER_SUSTAIN_PINGPONG;
    record.loopBegin = 100;  // starts past the data
    record.loopEnd = 200;
    record.sustainBegin = 20;  // ends before it begins
    record.sustainEnd = 10;
    const Sample& loaded = Load(record);
    EXPECT_EQ(loaded.length, 30u);
    EXPECT_EQ(loaded.loopBegin, 30u);
    EXPECT_EQ(loaded.loopEnd, 30u);
    EXPECT_EQ(loaded.sustainBegin, 10u);
    EXPECT_EQ(loaded.sustainEnd, 10u);
    EXPECT_EQ(loaded.format, SAMPLE_SIGNED);
}

TEST_F(SampleHeaderTest, DataOffsetPastTheEndStoresNothing) {
    ItSample record = EightBitSample(30);
    // So close to 2^32 that adding the 30 data bytes in 32 bits would wrap to 14, a position
    // inside the file. It must count as past the end, and the driver still gets one call, with
    // length 0.
    record.dataOffset = 0xFFFFFFF0u;
    const Sample& loaded = Load(record);
    EXPECT_EQ(loaded.length, 0u);
    ASSERT_EQ(driver.sampleLoads.size(), 1u);
    EXPECT_EQ(driver.sampleLoads[0].length, 0u);
}

TEST_F(SampleHeaderTest, LengthIsCutToWhatTheMixerCanAddress) {
    ItSample record = EightBitSample(0);
    record.data.assign(kMaxSampleFrames + 100, 0);
    const Sample& loaded = Load(record);
    EXPECT_EQ(loaded.length, kMaxSampleFrames);
    EXPECT_EQ(driver.sampleLoads.at(0).length, kMaxSampleFrames);
}

TEST_F(SampleHeaderTest, LengthIsCutToTheCallersLimit) {
    EXPECT_EQ(Load(EightBitSample(100), 64).length, 64u);
}

TEST_F(SampleHeaderTest, TheFullFormatStillRefusesWhatIsNotASample) {
    ItSample wrong = CompressedItSample({1, 2, 3}, false, false);
    wrong.signature = "IMPX";
    LoadOptions options;
    options.fullFormat = true;
    EXPECT_EQ(Failure(wrong, options), "Not a sample");
}

TEST_F(SampleHeaderTest, LoadAnswersTheFramesItTook) {
    EXPECT_EQ(Load(EightBitSample(100), 64).length, 64u);
    EXPECT_EQ(taken, 64u);
    ItSample none = EightBitSample(10);
    none.flags = 0;
    // taken still holds 64 from the first load, so the 0 checked next can only come from this one.
    Load(none);
    EXPECT_EQ(taken, 0u);
}

// With the full format, compressed and stereo samples reach the driver as plain signed frames.
struct FullFormatCase {
    const char* name;
    ItSample record;
    uint16_t format;               // what SampleLoad is given
    std::vector<uint8_t> stored;   // the bytes SampleLoad reads
    uint32_t valuesRead;           // values decoded or read from both channels
};

void PrintTo(const FullFormatCase& row, std::ostream* out) {
    *out << row.name;
}

// The bytes of bit stream in a compressed sample's blocks (their 16-bit byte counts not counted); 0 for a
// sample stored plainly.
uint32_t CompressedBlockBytes(const ItSample& record) {
    if (!(record.flags & SAMPLE_HEADER_COMPRESSED)) return 0;
    uint32_t total = 0;
    // A block is a 16-bit count, low byte first, and then that many bytes. A whole count must be
    // left before it is read, and stepping by 2 + count moves on even past an empty block.
    for (size_t at = 0; at + 2 <= record.data.size();) {
        const uint32_t count = record.data[at] | uint32_t(record.data[at + 1]) << 8;
        total += count;
        at += 2 + count;
    }
    return total;
}

class SampleFullFormatTest : public SampleHeaderTest, public testing::WithParamInterface<FullFormatCase> {};

TEST_P(SampleFullFormatTest, HandsTheDriverPlainSignedFrames) {
    const FullFormatCase& c = GetParam();
    driver.readSampleData = true;
    const Sample& loaded = LoadFullFormat(c.record);
    ASSERT_EQ(driver.sampleLoads.size(), 1u);
    const RecordedSampleLoad& call = driver.sampleLoads[0];
    const uint32_t frameBytes = (c.format & SAMPLE_16BIT) ? 2 : 1;
    EXPECT_EQ(call.format, c.format);
    EXPECT_EQ(loaded.format, c.format);
    EXPECT_EQ(call.length, c.stored.size() / frameBytes);
    EXPECT_EQ(loaded.length, call.length);
    // Every value and byte the preparation read is paid for, kept or not.
    EXPECT_EQ(taken, c.valuesRead + CompressedBlockBytes(c.record));
    EXPECT_EQ(call.firstBytes, c.stored);
    EXPECT_EQ(loaded.handle, call.handle);
}

ItSample Looped(ItSample sample, uint32_t begin, uint32_t end) {
    sample.flags |= SAMPLE_HEADER_LOOP | SAMPLE_HEADER_PINGPONG;
    sample.loopBegin = begin;
    sample.loopEnd = end;
    return sample;
}

// The left channel stands whole in data, followed by the whole right one. length counts frames,
// each made of one value per channel: 2 bytes in 8-bit data, 4 in 16-bit data.
ItSample PlainStereo(std::vector<uint8_t> data, uint8_t extraFlags, uint8_t convertFlags) {
    ItSample sample;
    sample.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_STEREO | extraFlags;
    sample.convertFlags = convertFlags;
    // Has to be worked out before the move below takes the contents of data away.
    sample.length = uint32_t(data.size() / ((extraFlags & SAMPLE_HEADER_16BIT) ? 4 : 2));
    sample.data = std::move(data);
    return sample;
}

const std::vector<int16_t> kRight = {-40, 4, 100};

// Stereo frames become the average of both channels: 10 and -40 give -15 (0xF1), -20 and 4 give -8
// (0xF8). In plainStereoUnsigned the signed values are 0 and 16 on the left, -16 and 0 on the
// right, so -8 and 8 are stored while all four values count as read.
INSTANTIATE_TEST_SUITE_P(
    Forms, SampleFullFormatTest,
    testing::Values(
        FullFormatCase{"compressed8Bit", CompressedItSample({1, -2, 100}, false, false), SAMPLE_SIGNED, {1, 0xFE, 100},
                       3},
        FullFormatCase{"compressed16BitTwiceSummed", CompressedItSample({-300, 2}, true, true),
                       SAMPLE_SIGNED | SAMPLE_16BIT, {0xD4, 0xFE, 0x02, 0x00}, 2},
        FullFormatCase{"compressedStereo", CompressedItSample({10, -20, 100}, false, false, &kRight), SAMPLE_SIGNED,
                       {0xF1, 0xF8, 100}, 6},
        FullFormatCase{"plainStereoUnsigned", PlainStereo({0x80, 0x90, 0x70, 0x80}, 0, 0), SAMPLE_SIGNED, {0xF8, 0x08},
                       4},
        FullFormatCase{"plainStereo16Bit", PlainStereo({0x00, 0x10, 0x00, 0x30}, SAMPLE_HEADER_16BIT, SAMPLE_CONVERT_SIGNED),
                       SAMPLE_SIGNED | SAMPLE_16BIT, {0x00, 0x20}, 2},
        // The loop is kept within the frames decoded: the header claims 10 frames, 3 are there.
        FullFormatCase{"loopCutToTheDecodedFrames", Looped(CompressedItSample({5, 6, 7}, false, false), 1, 10),
                       SAMPLE_SIGNED | SAMPLE_LOOP | SAMPLE_PINGPONG, {5, 6, 7}, 3}),
    CaseName());

TEST_F(SampleHeaderTest, CompressedLoopPointsFollowTheDecodedLength) {
    ItSample record = Looped(CompressedItSample({5, 6, 7}, false, false), 1, 10);
    // Only decoding shows that 3 frames exist where the header claims 10, so the loop end has to
    // be cut after it, from 10 to 3, in both the record and the driver call.
    record.length = 10;
    const Sample& loaded = LoadFullFormat(record);
    EXPECT_EQ(loaded.length, 3u);
    EXPECT_EQ(loaded.loopBegin, 1u);
    EXPECT_EQ(loaded.loopEnd, 3u);
    EXPECT_EQ(driver.sampleLoads.at(0).loopEnd, 3u);
}

// The block is read whole for the two values kept, and paid for whole.
TEST_F(SampleHeaderTest, CompressedSamplesAreCutToTheCallersLimit) {
    const ItSample record = CompressedItSample({1, 2, 3, 4, 5}, false, false);
    EXPECT_EQ(LoadFullFormat(record, 2).length, 2u);
    EXPECT_EQ(taken, 2u + CompressedBlockBytes(record));
}

// A stereo sample without its right channel keeps no frame, yet pays for the left one it decoded.
TEST_F(SampleHeaderTest, DecodedValuesAreChargedWhenNoFrameIsKept) {
    ItSample record = CompressedItSample({1, 2, 3, 4, 5}, false, false);
    record.flags |= SAMPLE_HEADER_STEREO;
    EXPECT_EQ(LoadFullFormat(record).length, 0u);
    EXPECT_EQ(taken, 5u + CompressedBlockBytes(record));
}
