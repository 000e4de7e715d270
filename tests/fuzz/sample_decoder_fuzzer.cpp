// Arbitrary bytes as the data of a compressed or stereo sample, prepared for the driver as the loader
// prepares them. The first byte chooses the form (bit 0: 16-bit; bit 1: stereo; bit 2: stored plainly,
// which is then stereo; bit 3: unsigned; bit 4: the second variant of compression; bit 5: stereo kept
// with both channels), the next three the
// header's length and three more the frames that may be stored or walked over; the rest are the data.
// The data's first kComparedBytes are also decoded as one block, by the loader's decoder and by the
// plain one of the tests.
// Any crash or sanitizer report is reported by the fuzzing engine; prepared frames beyond what was
// asked or allowed, a stream over them of the wrong size, or a block decoded otherwise than the plain
// decoder reads it, are turned into a crash here.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drivers/driver.h"
#include "io/memory_input.h"
#include "loaders/prepared_sample.h"
#include "loaders/compressed_sample.h"
#include "loaders/sample.h"
#include "support/plain_sample_decoder.h"

namespace {

constexpr size_t kFormBytes = 7;
// The plain decoder reads bit by bit: a short block keeps the target fast, and holds every rule.
constexpr uint32_t kComparedBytes = 512;
constexpr uint32_t kComparedValues = 4096;

uint32_t ThreeBytes(const uint8_t* bytes) { return bytes[0] | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16; }

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kFormBytes) return 0;
    const uint8_t form = data[0];
    uint8_t storage = SAMPLE_HEADER_HAS_DATA;
    if (form & 0x01) storage |= SAMPLE_HEADER_16BIT;
    if (form & 0x02) storage |= SAMPLE_HEADER_STEREO;
    storage |= (form & 0x04) ? SAMPLE_HEADER_STEREO : SAMPLE_HEADER_COMPRESSED;
    const uint8_t convert =
        ((form & 0x08) ? 0 : SAMPLE_CONVERT_SIGNED) | ((form & 0x10) ? SAMPLE_CONVERT_TWICE_SUMMED : 0);
    const uint32_t length = ThreeBytes(data + 1);
    const uint32_t limit = ThreeBytes(data + 4);
    const uint32_t dataSize = uint32_t(size - kFormBytes);
    QINPUT_MEM source(data + kFormBytes, dataSize);
    source.littleEndian = 1;

    const uint32_t kept = std::min({length, kMaxSampleFrames, limit});
    const bool keepStereo = (form & 0x20) != 0;
    PreparedFrames prepared(source, dataSize, storage, convert, length, kept, limit - kept, keepStereo);
    Require(prepared.Frames() <= kept, "more frames prepared than asked for");
    Require(prepared.PassedOver() <= limit - kept, "walked over more values than allowed");
    Require(source.Eof() == 0, "the data were read past their end");

    const uint32_t frameBytes = ((storage & SAMPLE_HEADER_16BIT) ? 2 : 1) * (prepared.Stereo() ? 2 : 1);
    QINPUT& frames = prepared.Stream();
    Require(frames.Size() == prepared.Frames() * frameBytes, "the prepared stream is not the frames' size");
    std::vector<uint8_t> bytes(prepared.Frames() * frameBytes);
    Require(frames.ReadBlock(bytes.data(), uint32_t(bytes.size())) == 1, "the prepared frames end early");

    const bool sixteenBit = (storage & SAMPLE_HEADER_16BIT) != 0;
    const bool twiceSummed = (convert & SAMPLE_CONVERT_TWICE_SUMMED) != 0;
    const uint32_t count = std::min(length, kComparedValues);
    const uint32_t blockBytes = std::min(dataSize, kComparedBytes);
    const uint8_t* bits = data + kFormBytes;
    std::vector<int16_t> expected;
    const DecodedBlock plain = DecodeCompressedBlockPlainly(bits, blockBytes, count, sixteenBit, twiceSummed, &expected);
    std::vector<int16_t> wide(count);
    std::vector<int8_t> narrow(count);
    const DecodedBlock block = sixteenBit ? DecodeCompressedBlock(bits, blockBytes, count, twiceSummed, wide.data())
                                          : DecodeCompressedBlock(bits, blockBytes, count, twiceSummed, narrow.data());
    if (!sixteenBit) wide.assign(narrow.begin(), narrow.end());
    wide.resize(block.values);
    Require(block.values == plain.values && block.bitsUsed == plain.bitsUsed && wide == expected,
            "the block decodes otherwise than the plain decoder reads it");
    return 0;
}
