#pragma once

#include <cstdint>
#include <memory>

#include "drivers/driver.h"

class QINPUT;

// Guard bytes after each stored sample, read by the interpolating inner loops one frame past the end.
constexpr uint32_t kSampleGuardBytes = 16;

// Values converted per chunk: the size of the converter's one working buffer.
constexpr uint32_t kConvertChunkValues = 1024;

// Converts sample data of any stored form (8/16-bit, signed/unsigned, delta) to signed 8-bit while
// reading, in chunks through one fixed working buffer.
class SampleConverter {
public:
    void Reset(QINPUT& streamIn, uint16_t format);
    // Reads count values from the stream and writes count signed 8-bit values to destination.
    void Convert(int8_t* destination, uint32_t count);

private:
    // Reads k values of the source form into workBuffer as 16-bit values (8-bit ones as b * 256).
    void ReadChunk(uint32_t k);

    int16_t workBuffer[kConvertChunkValues] = {};
    QINPUT* stream = nullptr;
    uint16_t sourceFormat = 0;
    int16_t deltaAccumulator = 0;
};

// The 256 sample slots of a mixer: each stored sample is length signed 8-bit frames followed by
// kSampleGuardBytes guard bytes.
class SampleStore {
public:
    // The lowest empty slot filled with the converted data, or -1 when every slot is taken or there is
    // no memory for the block (the stream is then not read).
    int32_t Load(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd, uint16_t format);
    // Empties the slot; handles outside 0..255 are ignored.
    void Unload(int32_t handle);
    // The stored frames of a slot, or null for an empty slot or a handle outside 0..255.
    const int8_t* Data(int32_t handle) const;
    // The frames stored in a slot (guard bytes not counted), 0 for an empty slot or a bad handle.
    uint32_t Length(int32_t handle) const;

private:
    SampleConverter converter;
    std::unique_ptr<int8_t[]> sampleSlots[kSampleSlotCount];
    uint32_t storedLengths[kSampleSlotCount] = {};
};
