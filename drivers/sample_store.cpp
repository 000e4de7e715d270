#include "drivers/sample_store.h"

#include <limits>
#include <new>

#include "io/qinput.h"

void SampleConverter::Reset(QINPUT& streamIn, uint16_t format) {
    stream = &streamIn;
    sourceFormat = format;
    deltaAccumulator = 0;
}

void SampleConverter::ReadChunk(uint32_t k) {
    if (sourceFormat & SAMPLE_16BIT) {
        stream->ReadWords(reinterpret_cast<uint16_t*>(workBuffer), k);
        return;
    }
    // The bytes land in the first half of the buffer; widening from the last to the first never
    // overwrites a byte that is still to be read.
    auto* bytes = reinterpret_cast<uint8_t*>(workBuffer);
    stream->ReadBlock(bytes, k);
    for (uint32_t j = k; j-- > 0;) workBuffer[j] = static_cast<int16_t>(static_cast<int8_t>(bytes[j]) * 256);
}

void SampleConverter::Convert(int8_t* destination, uint32_t count) {
    while (count > 0) {
        const uint32_t k = count < kConvertChunkValues ? count : kConvertChunkValues;
        ReadChunk(k);
        for (uint32_t j = 0; j < k; ++j) {
            uint16_t value = static_cast<uint16_t>(workBuffer[j]);
            if (sourceFormat & SAMPLE_DELTA) {
                value = static_cast<uint16_t>(value + static_cast<uint16_t>(deltaAccumulator));
                deltaAccumulator = static_cast<int16_t>(value);
            }
            if (!(sourceFormat & SAMPLE_SIGNED)) value ^= 0x8000;
            destination[j] = static_cast<int8_t>(static_cast<uint8_t>(value >> 8));
        }
        destination += k;
        count -= k;
    }
}

namespace {

// Fills the guard bytes that follow the loop end (or the sample end without a loop), so that the
// interpolating loops read the frame that really comes next.
void WriteGuardBytes(int8_t* block, uint32_t length, uint32_t loopBegin, uint32_t loopEnd, uint16_t format) {
    const uint64_t blockSize = uint64_t(length) + kSampleGuardBytes;
    if (!(format & SAMPLE_LOOP)) {
        for (uint32_t j = 0; j < kSampleGuardBytes; ++j) block[length + j] = 0;
        return;
    }
    if (loopEnd > length) loopEnd = length;
    // A source outside the block (a ping-pong loop ending before frame 16, a loop begin beyond the
    // sample) gives 0: those bytes are only read by the interpolating mixer, and silence is harmless.
    for (uint32_t j = 0; j < kSampleGuardBytes; ++j) {
        int64_t source = (format & SAMPLE_PINGPONG) ? int64_t(loopEnd) - 1 - j : int64_t(loopBegin) + j;
        block[loopEnd + j] = (source >= 0 && uint64_t(source) < blockSize) ? block[source] : 0;
    }
}

}  // namespace

int32_t SampleStore::Load(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
                          uint16_t format) {
    converter.Reset(stream, format);
    int32_t slot = 0;
    while (slot < kSampleSlotCount && sampleSlots[slot]) ++slot;
    if (slot == kSampleSlotCount) return -1;
    if (length > std::numeric_limits<uint32_t>::max() - kSampleGuardBytes) return -1;
    // Zero-filled, so that the spare bytes after a loop that ends early hold a defined value.
    std::unique_ptr<int8_t[]> block(new (std::nothrow) int8_t[length + kSampleGuardBytes]());
    if (!block) return -1;
    converter.Convert(block.get(), length);
    WriteGuardBytes(block.get(), length, loopBegin, loopEnd, format);
    sampleSlots[slot] = std::move(block);
    storedLengths[slot] = length;
    return slot;
}

void SampleStore::Unload(int32_t handle) {
    if (handle < 0 || handle >= kSampleSlotCount) return;
    sampleSlots[handle].reset();
    storedLengths[handle] = 0;
}

const int8_t* SampleStore::Data(int32_t handle) const {
    if (handle < 0 || handle >= kSampleSlotCount) return nullptr;
    return sampleSlots[handle].get();
}

uint32_t SampleStore::Length(int32_t handle) const {
    if (handle < 0 || handle >= kSampleSlotCount) return 0;
    return storedLengths[handle];
}
