#include "drivers/sample_store.h"

#include <algorithm>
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

template <class Put>
void SampleConverter::ConvertEach(uint32_t count, Put put) {
    for (uint32_t done = 0; done < count;) {
        const uint32_t k = count - done < kConvertChunkValues ? count - done : kConvertChunkValues;
        ReadChunk(k);
        for (uint32_t j = 0; j < k; ++j) {
            uint16_t value = static_cast<uint16_t>(workBuffer[j]);
            if (sourceFormat & SAMPLE_DELTA) {
                value = static_cast<uint16_t>(value + static_cast<uint16_t>(deltaAccumulator));
                deltaAccumulator = static_cast<int16_t>(value);
            }
            if (!(sourceFormat & SAMPLE_SIGNED)) value ^= 0x8000;
            put(done + j, value);
        }
        done += k;
    }
}

namespace {

int8_t UpperByte(uint16_t value) { return static_cast<int8_t>(static_cast<uint8_t>(value >> 8)); }

}  // namespace

void SampleConverter::Convert(int8_t* destination, uint32_t count) {
    ConvertEach(count, [destination](uint32_t j, uint16_t value) { destination[j] = UpperByte(value); });
}

void SampleConverter::Convert(float* destination, uint32_t count, bool sixteenBits) {
    constexpr float kPerStep = 1.0f / 256;
    const bool wide = sixteenBits && (sourceFormat & SAMPLE_16BIT);
    ConvertEach(count, [=](uint32_t j, uint16_t value) {
        destination[j] = wide ? float(static_cast<int16_t>(value)) * kPerStep : float(UpperByte(value));
    });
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
    while (slot < kSampleSlotCount && (sampleSlots[slot] || floatSlots[slot])) ++slot;
    if (slot == kSampleSlotCount) return -1;
    if (form == SampleForm::Bytes) return LoadBytes(slot, stream, length, loopBegin, loopEnd, format);
    return LoadFloats(slot, stream, length, format);
}

int32_t SampleStore::LoadBytes(int32_t slot, QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
                               uint16_t format) {
    if (length > std::numeric_limits<uint32_t>::max() - kSampleGuardBytes) return -1;
    // Zero-filled, so that the spare bytes after a loop that ends early hold a defined value.
    std::unique_ptr<int8_t[]> block(new (std::nothrow) int8_t[length + kSampleGuardBytes]());
    if (!block) return -1;
    converter.Convert(block.get(), length);
    if (format & SAMPLE_STEREO) {
        // The right channel, each value averaged into the left one's, a chunk at a time.
        std::unique_ptr<int8_t[]> right(new (std::nothrow) int8_t[kConvertChunkValues]);
        if (!right) return -1;
        converter.Reset(stream, format);
        for (uint32_t done = 0; done < length; done += kConvertChunkValues) {
            const uint32_t k = std::min(length - done, kConvertChunkValues);
            converter.Convert(right.get(), k);
            for (uint32_t j = 0; j < k; ++j) block[done + j] = int8_t((block[done + j] + right[j]) / 2);
        }
    }
    WriteGuardBytes(block.get(), length, loopBegin, loopEnd, format);
    sampleSlots[slot] = std::move(block);
    storedLengths[slot] = length;
    return slot;
}

int32_t SampleStore::LoadFloats(int32_t slot, QINPUT& stream, uint32_t length, uint16_t format) {
    const bool stereo = (format & SAMPLE_STEREO) != 0;
    const uint64_t values = uint64_t(length) * (stereo ? 2 : 1);
    if (values > std::numeric_limits<size_t>::max() / sizeof(float)) return -1;
    std::unique_ptr<float[]> block(new (std::nothrow) float[size_t(values)]);
    if (!block) return -1;
    const bool sixteenBits = form == SampleForm::WideFloats;
    converter.Convert(block.get(), length, sixteenBits);
    if (stereo) {
        converter.Reset(stream, format);  // each channel has a delta sum of its own
        converter.Convert(block.get() + length, length, sixteenBits);
    }
    floatSlots[slot] = std::move(block);
    stereoSlots[slot] = stereo;
    storedLengths[slot] = length;
    return slot;
}

void SampleStore::Unload(int32_t handle) {
    if (handle < 0 || handle >= kSampleSlotCount) return;
    sampleSlots[handle].reset();
    floatSlots[handle].reset();
    stereoSlots[handle] = false;
    storedLengths[handle] = 0;
}

const int8_t* SampleStore::Data(int32_t handle) const {
    if (handle < 0 || handle >= kSampleSlotCount) return nullptr;
    return sampleSlots[handle].get();
}

FloatFrames SampleStore::Floats(int32_t handle) const {
    if (handle < 0 || handle >= kSampleSlotCount || !floatSlots[handle]) return {};
    const float* left = floatSlots[handle].get();
    return {left, stereoSlots[handle] ? left + storedLengths[handle] : left};
}

uint32_t SampleStore::Length(int32_t handle) const {
    if (handle < 0 || handle >= kSampleSlotCount) return 0;
    return storedLengths[handle];
}
