/*
 * Loads real modules through the IT loader and compares the summary, the sample calls, the stored
 * frames and the pattern cells with values worked out from the raw bytes. ModuleFile gives both
 * sides of a comparison: an open stream for the loader and the same file's bytes, which FileView
 * reads by offset. The names in kCompressedModules split the tests, since a default load must
 * refuse those modules and a load with fullFormat must take them. DecodeFileBlocks is itself held
 * against the block sizes in the files, and then serves as the reference for the frames the driver
 * stores.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "drivers/driver.h"
#include "drivers/mixer_view.h"
#include "drivers/offline_driver.h"
#include "io/qinput.h"
#include "io/quovel_exception.h"
#include "loaders/compressed_sample.h"
#include "player/it_loader.h"
#include "player/it_module.h"
#include "support/file_bytes.h"
#include "support/pattern_cells.h"
#include "support/real_modules.h"
#include "support/recording_driver.h"

// Every real module goes through ItLoad over its file. What the loader made of it is checked against
// the file's bytes read here independently, with plain little-endian reads and a reference decoder.

namespace {

// Matched by exact base name, so a renamed copy of one of these would be expected to load by
// default.
const std::set<std::string> kCompressedModules = {"gd-matth.it", "pingus-4.it"};

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so a bare "a.it" comes
// back whole.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Throws rather than returning null, so the handle a ModuleFile holds is an open file.
FILE* OpenForReading(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw std::runtime_error("cannot open " + path);
    return file;
}

// A real module as the loader reads it, through an open file, and its bytes for the checks made here.
struct ModuleFile {
    // Members are built in the order of their declaration, not of this list: the stream takes
    // handle.get(), so it has to stay declared after the handle. It is also destroyed first, while
    // the file is still open.
    explicit ModuleFile(const std::string& path) : bytes(ReadFileBytes(path)), handle(OpenForReading(path)) {}

    const std::vector<uint8_t> bytes;
    const std::unique_ptr<FILE, FileCloser> handle;
    QINPUT_FP stream{handle.get()};
};

// Holds a reference, so the byte vector must outlive the view. Reads go through at(), so an offset
// beyond the end throws std::out_of_range and fails the test instead of reading stray memory.
struct FileView {
    const std::vector<uint8_t>& bytes;
    uint32_t U8(size_t at) const { return bytes.at(at); }
    // The shift binds tighter than the or: bytes 0x40 0x01 give 0x40 | 0x0100, which is 320.
    uint32_t U16(size_t at) const { return U8(at) | U8(at + 1) << 8; }
    uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
    uint32_t InstrumentCount() const { return U16(34); }
    uint32_t SampleCount() const { return U16(36); }
    uint32_t PatternCount() const { return U16(38); }
    // The order list, one byte per order, follows the 192-byte header, and the offset tables
    // follow it: instruments, samples, patterns, four bytes an entry. With 20 orders and 5
    // instruments the tables start at 212 and the first sample's entry is at 212 + 4 * 5 = 232.
    size_t OffsetTable() const { return 192 + U16(32); }
    uint32_t SampleHeader(uint32_t i) const { return U32(OffsetTable() + 4 * (InstrumentCount() + i)); }
    uint32_t PatternOffset(uint32_t i) const {
        return U32(OffsetTable() + 4 * (InstrumentCount() + SampleCount() + i));
    }
};

std::string ExpectedSummary(const FileView& file) {
    std::string name;
    // The name field is the 26 bytes from 4 to 29; it ends at the first zero byte, or at the
    // field's end when there is none.
    for (size_t i = 4; i < 30 && file.U8(i) != 0; ++i) {
        const uint32_t c = file.U8(i);
        // Control codes, those from 0x80 to 0x9F included, are expected as question marks; bytes
        // from 0xA0 up are expected unchanged.
        name += (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) ? '?' : static_cast<char>(c);
    }
    // The three counts are 16-bit, at most five digits each, so the text stays below 100
    // characters.
    char counts[160];
    std::snprintf(counts, sizeof counts, "Ordnum               : %u\nInsnum               : %u\nSmpnum               : %u\n",
                  file.U16(32), file.InstrumentCount(), file.SampleCount());
    return "Songname             : " + name + "\n" + counts;
}

// Storage is the header's byte 18 and convert its byte 46. Storage 0x13 with convert 0x01 gives
// 16-bit, signed and looped; the bits 0x01 (data present) and 0x08 (compressed) have no place in
// the format.
uint16_t ExpectedFormat(uint32_t storage, uint32_t convert) {
    return static_cast<uint16_t>(((storage & 0x02) ? SAMPLE_16BIT : 0) | ((convert & 0x01) ? SAMPLE_SIGNED : 0) |
                                 ((storage & 0x10) ? SAMPLE_LOOP : 0) | ((storage & 0x40) ? SAMPLE_PINGPONG : 0) |
                                 ((storage & 0x20) ? SAMPLE_SUSTAIN : 0) |
                                 ((storage & 0x80) ? SAMPLE_SUSTAIN_PINGPONG : 0));
}

// The cells of every row of the packed pattern at offset, decoded the plain way.
std::vector<std::vector<PatternCell>> ReferenceDecode(const FileView& file, uint32_t offset) {
    const uint32_t rows = file.U16(offset + 2);
    // The packed rows start after the pattern's 8-byte header.
    size_t at = offset + 8;
    // Masks and values are remembered per channel from row to row, but start afresh with each
    // pattern.
    uint8_t lastMask[kChannelCount] = {};
    PatternCell last[kChannelCount] = {};
    std::vector<std::vector<PatternCell>> decoded(rows, std::vector<PatternCell>(kChannelCount, PatternCell{}));
    for (uint32_t row = 0; row < rows; ++row) {
        // A zero byte ends the row, so a row without events is a single zero.
        for (uint32_t channelByte = file.U8(at++); channelByte != 0; channelByte = file.U8(at++)) {
            // Channels are stored from 1, with bit 7 as a flag: 0x83 gives (0x83 - 1) & 63 = 2,
            // the third channel.
            const int ch = (channelByte - 1) & 63;
            // Only a set bit 7 brings a new mask byte; without it the channel's previous mask
            // applies again. Reading a byte here regardless would put all later reads out of step.
            if (channelByte & 0x80) lastMask[ch] = static_cast<uint8_t>(file.U8(at++));
            const uint8_t mask = lastMask[ch];
            PatternCell& cell = decoded[row][ch];
            if (mask & 0x01) last[ch].note = static_cast<uint8_t>(file.U8(at++));
            if (mask & 0x02) last[ch].instrument = static_cast<uint8_t>(file.U8(at++));
            if (mask & 0x04) last[ch].volumeColumn = static_cast<uint8_t>(file.U8(at++));
            if (mask & 0x08) {
                last[ch].command = static_cast<uint8_t>(file.U8(at++));
                last[ch].parameter = static_cast<uint8_t>(file.U8(at++));
            }
            // The whole remembered cell is copied, so fields the mask does not name carry older
            // values; the mask tells which ones count.
            cell = last[ch];
            // The low four bits announce fresh values and the high four a repeat of the remembered
            // ones; both mean the field is present. Mask 0x21, a new note with the old instrument,
            // becomes 0x01 | 0x02 = 0x03.
            cell.mask = static_cast<uint8_t>((mask & 0x0F) | (mask >> 4));
        }
    }
    return decoded;
}

// The module loaded with the options; the summary lines it prints are dropped.
std::unique_ptr<Module> LoadWithoutSummary(Driver& driver, QINPUT& stream, const LoadOptions& options) {
    testing::internal::CaptureStdout();
    std::unique_ptr<Module> module(ItLoad(driver, stream, options));
    testing::internal::GetCapturedStdout();
    return module;
}

}  // namespace

// Names go into a set, so copies of one module in several folders count once towards the ten.
TEST(RealModuleLoadTest, AllModulesAreThere) {
    SKIP_WITHOUT_REAL_MODULES();
    std::set<std::string> names;
    for (const std::string& path : RealModulePaths()) names.insert(BaseName(path));
    for (const std::string& compressed : kCompressedModules) EXPECT_EQ(names.count(compressed), 1u) << compressed;
    EXPECT_GE(names.size(), 10u);
}

TEST(RealModuleLoadTest, EveryModuleLoadsAsItsFileSays) {
    SKIP_WITHOUT_REAL_MODULES();
    for (const std::string& path : RealModulePaths()) {
        SCOPED_TRACE(BaseName(path));
        ModuleFile opened(path);
        const FileView file{opened.bytes};
        RecordingDriver driver;
        std::unique_ptr<Module> module;
        std::string failure;
        testing::internal::CaptureStdout();
        try {
            // The entry returns a raw pointer, which the unique_ptr takes over at once. If the
            // load throws, module stays null and failure holds the message for the checks below.
            module.reset(itLoaderEntry.Load(driver, opened.stream));
        } catch (const QuovelException& error) {
            failure = error.message;
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        // Checked before the compressed modules branch off: the summary must be printed in full
        // even when the load is then refused.
        EXPECT_EQ(printed, ExpectedSummary(file));

        if (kCompressedModules.count(BaseName(path))) {
            EXPECT_EQ(failure, "Bit 3 samples not supported");
            EXPECT_EQ(module, nullptr);
            // Samples handed over before the refusal must not stay in the driver.
            EXPECT_EQ(driver.StoredSampleCount(), 0);
            continue;
        }
        ASSERT_EQ(failure, "");
        ASSERT_NE(module, nullptr);
        const auto& it = static_cast<const ItModule&>(*module);

        // Every sample with data reaches SampleLoad, in order, with its header's format and loop.
        size_t call = 0;
        // Here i counts the file's samples and call only those with data. If sample 2 of three is
        // empty, sample 3 is compared with sampleLoads[1]. SampleAt counts from 1, hence i + 1.
        for (uint32_t i = 0; i < file.SampleCount(); ++i) {
            const uint32_t header = file.SampleHeader(i);
            const uint32_t storage = file.U8(header + 18);
            if (!(storage & 0x01)) {
                EXPECT_EQ(it.SongRecords().SampleAt(i + 1)->handle, -1);
                continue;
            }
            ASSERT_LT(call, driver.sampleLoads.size());
            const RecordedSampleLoad& load = driver.sampleLoads[call++];
            EXPECT_EQ(load.format, ExpectedFormat(storage, file.U8(header + 46))) << "sample " << i + 1;
            EXPECT_EQ(load.length, file.U32(header + 48)) << "sample " << i + 1;
            EXPECT_EQ(load.loopBegin, file.U32(header + 52));
            EXPECT_EQ(load.loopEnd, file.U32(header + 56));
            // The stream has to stand at the sample's data offset at the moment SampleLoad is
            // called.
            EXPECT_EQ(load.streamPosition, int64_t(file.U32(header + 72)));
            EXPECT_EQ(it.SongRecords().SampleAt(i + 1)->handle, load.handle);
        }
        // Catches calls beyond the samples that have data, which the loop above would not notice.
        EXPECT_EQ(call, driver.sampleLoads.size());

        // FetchRow gives back exactly the cells of the file.
        ASSERT_EQ(it.SongRecords().patterns.size(), file.PatternCount());
        for (uint32_t p = 0; p < file.PatternCount(); ++p) {
            const uint32_t offset = file.PatternOffset(p);
            const Pattern& pattern = *it.SongRecords().PatternAt(p);
            // Offset 0 means that the file stores no pattern there; an empty one of 64 rows is
            // expected, and there are no bytes to decode.
            if (offset == 0) {
                EXPECT_EQ(pattern.rowCount, 64);
                continue;
            }
            const auto expected = ReferenceDecode(file, offset);
            ASSERT_EQ(pattern.rowCount, expected.size());
            for (size_t row = 0; row < expected.size(); ++row) {
                PatternCell cells[kChannelCount] = {};
                pattern.FetchRow(static_cast<int32_t>(row), cells);
                // All channels are compared, also those the row does not mention, for which the
                // reference holds a default PatternCell.
                for (int ch = 0; ch < kChannelCount; ++ch) {
                    ASSERT_TRUE(SameCell(cells[ch], expected[row][ch]))
                        << "pattern " << p << " row " << row << " channel " << ch;
                }
            }
        }
        // Counted before the module goes, since destroying it must unload each stored sample
        // exactly once. It does so through the driver, so the driver has to outlive the module.
        const int32_t stored = driver.StoredSampleCount();
        module.reset();
        EXPECT_EQ(driver.sampleUnloads.size(), size_t(stored));
        EXPECT_EQ(driver.StoredSampleCount(), 0);
    }
}

TEST(RealModuleLoadTest, StoredSampleDataAreTheFilesFramesInSigned8Bit) {
    SKIP_WITHOUT_REAL_MODULES();
    for (const std::string& path : RealModulePaths()) {
        if (kCompressedModules.count(BaseName(path))) continue;
        SCOPED_TRACE(BaseName(path));
        ModuleFile opened(path);
        const FileView file{opened.bytes};
        OfflineDriver driver;
        driver.Init();
        std::unique_ptr<Module> module = LoadWithoutSummary(driver, opened.stream, LoadOptions{});
        const auto& it = static_cast<const ItModule&>(*module);
        for (uint32_t i = 0; i < file.SampleCount(); ++i) {
            const uint32_t header = file.SampleHeader(i);
            const Sample& sample = *it.SongRecords().SampleAt(i + 1);
            if (sample.handle < 0) continue;
            const int8_t* stored = MixerView(driver).Store().Data(sample.handle);
            ASSERT_NE(stored, nullptr);
            const bool sixteenBit = (file.U8(header + 18) & 0x02) != 0;
            // Flipping the top bit turns unsigned into signed: 0x00 becomes -128, 0x80 becomes 0
            // and 0xFF becomes 127. Signed data pass unchanged.
            const uint8_t flip = (file.U8(header + 46) & 0x01) ? 0 : 0x80;
            const uint32_t data = file.U32(header + 72);
            // With a loop, the guard bytes take the place of the frames after the loop end.
            const uint32_t intact = (sample.format & SAMPLE_LOOP) ? sample.loopEnd : sample.length;
            // At most the first 256 frames of a sample are compared.
            for (uint32_t frame = 0; frame < std::min<uint32_t>(intact, 256); ++frame) {
                // The store keeps 8 bits a frame, so of a little-endian 16-bit frame only the
                // second byte counts: 0x1234 lies as 34 12 and is stored as 0x12.
                const uint32_t upper = sixteenBit ? file.U8(data + 2 * frame + 1) : file.U8(data + frame);
                ASSERT_EQ(stored[frame], static_cast<int8_t>(upper ^ flip)) << "sample " << i + 1 << " frame " << frame;
            }
        }
        module.reset();
    }
}

namespace {

// A compressed sample's values as its file's blocks decode, with how they fit the blocks.
struct DecodedSample {
    // Values of 8-bit samples are widened to 16 bits but not scaled, so they stay within -128 to
    // 127.
    std::vector<int16_t> values;
    int blocks = 0;
    int blocksEndingOnTheirCount = 0;  // the bits of the block's values end in its last byte
};

// Walks the sample's blocks, each a 16-bit byte count followed by that many bytes of packed
// values. The number of values is not stored: each block is full except the last, which holds the
// rest. A length of blockValues + 100 thus means two blocks, the second of 100 values.
DecodedSample DecodeFileBlocks(const FileView& file, uint32_t header) {
    const bool sixteenBit = (file.U8(header + 18) & 0x02) != 0;
    const bool twiceSummed = (file.U8(header + 46) & 0x04) != 0;
    const uint32_t blockValues = sixteenBit ? kCompressedBlockValues16 : kCompressedBlockValues8;
    DecodedSample decoded;
    size_t at = file.U32(header + 72);
    for (uint32_t left = file.U32(header + 48); left > 0;) {
        const uint32_t byteCount = file.U16(at);
        const uint32_t count = std::min(left, blockValues);
        std::vector<int16_t> wide(count);
        std::vector<int8_t> narrow(count);
        const uint8_t* bits = file.bytes.data() + at + 2;
        const DecodedBlock block = sixteenBit ? DecodeCompressedBlock(bits, byteCount, count, twiceSummed, wide.data())
                                              : DecodeCompressedBlock(bits, byteCount, count, twiceSummed, narrow.data());
        // Only the buffer of the sample's own width was filled; narrow values are moved over so
        // that the rest handles one type.
        if (!sixteenBit) wide.assign(narrow.begin(), narrow.end());
        // A block can yield fewer values than asked for. Dropping the unfilled tail leaves the
        // total short of the header's length, which the caller checks.
        wide.resize(block.values);
        decoded.values.insert(decoded.values.end(), wide.begin(), wide.end());
        ++decoded.blocks;
        // Rounds the used bits up to bytes: 17 bits need (17 + 7) / 8 = 3. The block counts only
        // if it gave all its values and no whole byte is left over.
        if (block.values == count && (block.bitsUsed + 7) / 8 == byteCount) ++decoded.blocksEndingOnTheirCount;
        at += 2 + byteCount;
        left -= count;
    }
    return decoded;
}

}  // namespace

// The decoding rules held against the real files: a wrong rule leaves bits over or short at the end of
// a block, and turns a waveform into noise, whose differences from frame to frame carry about twice
// its energy; a recorded sound's carry far less.
TEST(RealModuleLoadTest, CompressedBlocksEndOnTheirByteCountsAndDecodeToSmoothWaves) {
    SKIP_WITHOUT_REAL_MODULES();
    for (const std::string& path : RealModulePaths()) {
        if (!kCompressedModules.count(BaseName(path))) continue;
        SCOPED_TRACE(BaseName(path));
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        const FileView file{bytes};
        int compressed = 0;
        double energy = 0;
        double differenceEnergy = 0;
        for (uint32_t i = 0; i < file.SampleCount(); ++i) {
            const uint32_t header = file.SampleHeader(i);
            // Both bit 0, data present, and bit 3, compressed, must be set; a header marked
            // compressed but without data is passed over.
            if ((file.U8(header + 18) & 0x09) != 0x09) continue;
            ++compressed;
            const DecodedSample sample = DecodeFileBlocks(file, header);
            EXPECT_EQ(sample.values.size(), file.U32(header + 48)) << "sample " << i + 1;
            EXPECT_EQ(sample.blocksEndingOnTheirCount, sample.blocks) << "sample " << i + 1;
            for (size_t f = 0; f < sample.values.size(); ++f) {
                energy += double(sample.values[f]) * sample.values[f];
                // Differences start at a sample's second frame, so the jump from one sample to the
                // next does not count. Frames 10, 11, 12 give 2 / 365, about 0.005, while 10, -10,
                // 10 give 800 / 300, about 2.7.
                if (f > 0) differenceEnergy += std::pow(double(sample.values[f]) - sample.values[f - 1], 2);
            }
        }
        // Without a compressed sample both energies would be zero and the ratio below meaningless;
        // this check names that cause.
        EXPECT_GT(compressed, 0);
        // Measured: 0.17 for gd-matth.it, 0.09 for pingus-4.it.
        EXPECT_LT(differenceEnergy / energy, 0.5) << "noise gives about 2";
    }
}

// The decoder used as reference here is the one the test above holds against the files.
TEST(RealModuleLoadTest, WithTheFullFormatTheCompressedModulesStoreTheirDecodedFrames) {
    SKIP_WITHOUT_REAL_MODULES();
    LoadOptions options;
    options.fullFormat = true;
    for (const std::string& path : RealModulePaths()) {
        if (!kCompressedModules.count(BaseName(path))) continue;
        SCOPED_TRACE(BaseName(path));
        ModuleFile opened(path);
        const FileView file{opened.bytes};
        OfflineDriver driver;
        driver.Init();
        const std::unique_ptr<Module> module = LoadWithoutSummary(driver, opened.stream, options);
        const auto& it = static_cast<const ItModule&>(*module);
        for (uint32_t i = 0; i < file.SampleCount(); ++i) {
            const uint32_t header = file.SampleHeader(i);
            if ((file.U8(header + 18) & 0x09) != 0x09) continue;
            const Sample& sample = *it.SongRecords().SampleAt(i + 1);
            const DecodedSample decoded = DecodeFileBlocks(file, header);
            EXPECT_EQ(sample.length, decoded.values.size()) << "sample " << i + 1;
            // Decoded values are signed, so the flag is expected whatever the header's conversion
            // byte says.
            EXPECT_EQ(sample.format & SAMPLE_SIGNED, SAMPLE_SIGNED);
            const int8_t* stored = MixerView(driver).Store().Data(sample.handle);
            ASSERT_NE(stored, nullptr) << "sample " << i + 1;
            const uint32_t intact = (sample.format & SAMPLE_LOOP) ? sample.loopEnd : sample.length;
            const bool sixteenBit = (sample.format & SAMPLE_16BIT) != 0;
            // Each frame before the guard bytes is compared, not just the first few, so that
            // samples of several blocks are checked across their block boundaries.
            for (uint32_t frame = 0; frame < intact; ++frame) {
                const int16_t value = decoded.values[frame];
                // The shift keeps the upper byte with its sign: 4660 (0x1234) gives 18, and -300
                // (0xFED4) gives -2. Values of 8-bit samples fit as they are.
                ASSERT_EQ(stored[frame], int8_t(sixteenBit ? value >> 8 : value)) << "sample " << i + 1 << " frame " << frame;
            }
        }
    }
}

// Every module that loads by default is read the same with the full format: the same summary, the
// same sample data handed over in the same calls.
TEST(RealModuleLoadTest, WithTheFullFormatEveryOtherModuleLoadsAsBefore) {
    SKIP_WITHOUT_REAL_MODULES();
    LoadOptions options;
    // Names the stream that the capture below reads, where the load without options prints its
    // summary too.
    options.summary = stdout;
    options.fullFormat = true;
    for (const std::string& path : RealModulePaths()) {
        if (kCompressedModules.count(BaseName(path))) continue;
        SCOPED_TRACE(BaseName(path));
        RecordingDriver plain;
        RecordingDriver full;
        // Set on both recorders alike, as firstBytes are compared below.
        plain.readSampleData = full.readSampleData = true;
        // Two separate opens: each load has its own file position, so the second does not start
        // where the first stopped reading.
        ModuleFile first(path);
        ModuleFile second(path);
        testing::internal::CaptureStdout();
        std::unique_ptr<Module> plainModule(ItLoad(plain, first.stream));
        const std::string plainSummary = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        std::unique_ptr<ItModule> fullModule = ItLoad(full, second.stream, options);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), plainSummary);
        // Must stop the test on a mismatch, because the loop uses one index for both lists.
        ASSERT_EQ(full.sampleLoads.size(), plain.sampleLoads.size());
        for (size_t i = 0; i < plain.sampleLoads.size(); ++i) {
            const RecordedSampleLoad& a = plain.sampleLoads[i];
            const RecordedSampleLoad& b = full.sampleLoads[i];
            EXPECT_EQ(b.length, a.length);
            EXPECT_EQ(b.loopBegin, a.loopBegin);
            EXPECT_EQ(b.loopEnd, a.loopEnd);
            EXPECT_EQ(b.format, a.format);
            EXPECT_EQ(b.streamPosition, a.streamPosition);
            EXPECT_EQ(b.firstBytes, a.firstBytes);
        }
    }
}
