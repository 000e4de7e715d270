#pragma once

#include <cstdint>
#include <memory>

#include "drivers/driver.h"

class QINPUT;

// Guard bytes after each stored sample, read by the interpolating inner loops one frame past the end.
constexpr uint32_t kSampleGuardBytes = 16;

// Converts sample data of any stored form (8/16-bit, signed/unsigned, delta) to signed 8-bit while
// reading, in chunks through one fixed working buffer.
class SampleConverter {
public:
    void Reset(QINPUT& streamIn, uint16_t format);
    void Convert(int8_t* destination, uint32_t count);

private:
    int16_t workBuffer[1024] = {};
    QINPUT* stream = nullptr;
    uint16_t sourceFormat = 0;
    int16_t deltaAccumulator = 0;
};

// The 256 sample slots of a mixer: each stored sample is length signed 8-bit frames followed by
// kSampleGuardBytes guard bytes.
class SampleStore {
public:
    int32_t Load(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd, uint16_t format);
    void Unload(int32_t handle);
    // The stored frames of a slot, or null for an empty slot or a handle outside 0..255.
    const int8_t* Data(int32_t handle) const;

private:
    SampleConverter converter;
    std::unique_ptr<int8_t[]> sampleSlots[kSampleSlotCount];
};
