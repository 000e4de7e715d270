#pragma once

#include <cstdint>
#include <vector>

class QINPUT;

// Sample data stored compressed (storage flag 0x08). Each channel is a run of blocks; a block is a
// 16-bit little-endian byte count followed by that many bytes of bit stream, and decodes to at most
// kCompressedBlockValues8 values of an 8-bit sample or kCompressedBlockValues16 of a 16-bit one (the
// last block of a channel only what remains). Bits are taken least significant first, byte after byte.
constexpr uint32_t kCompressedBlockValues8 = 32768;
constexpr uint32_t kCompressedBlockValues16 = 16384;

struct DecodedBlock {
    uint32_t values = 0;    // values decoded
    uint32_t bitsUsed = 0;  // bits of the block read for them
};

// Decodes one block's bit stream of byteCount bytes into at most count values, written to values.
// Fewer than count when the block is damaged: its bits end before its values, or a width change asks
// for a width of 0 or above the sample's limit. Values are signed 8-bit (int8_t) or 16-bit (int16_t)
// for the two sample widths.
DecodedBlock DecodeCompressedBlock(const uint8_t* bits, uint32_t byteCount, uint32_t count, bool twiceSummed,
                                   int8_t* values);
DecodedBlock DecodeCompressedBlock(const uint8_t* bits, uint32_t byteCount, uint32_t count, bool twiceSummed,
                                   int16_t* values);

// What became of one channel's run of blocks.
struct CompressedChannel {
    uint32_t decoded = 0;      // values decoded and kept
    uint64_t passedOver = 0;   // values of the run walked over without being decoded
    uint64_t bytesRead = 0;    // bytes of the blocks read to decode them
    bool complete = false;     // the stream stands right after the run's last block
};

// Reads one channel of `frames` values from the blocks at the stream's position, where streamEnd is
// the size of the data: nothing at or past it is read. Decodes the first `keep` values into values
// (resized to what was decoded), stopping at the first damaged block; then walks over the blocks of
// at most walkLimit more values by their byte counts, so that a complete run leaves the stream at what
// follows it.
template <typename Value>
CompressedChannel DecodeCompressedChannel(QINPUT& stream, uint32_t streamEnd, bool twiceSummed, uint32_t frames,
                                          uint32_t keep, uint32_t walkLimit, std::vector<Value>& values);
