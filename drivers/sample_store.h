#pragma once

#include <cstdint>
#include <memory>

#include "drivers/driver.h"

class QINPUT;

// Guard bytes after each stored sample, read by the interpolating inner loops one frame past the end.
constexpr uint32_t kSampleGuardBytes = 16;

// Values converted per chunk: the size of the converter's one working buffer.
constexpr uint32_t kConvertChunkValues = 1024;

// Converts sample data of any stored form (8/16-bit, signed/unsigned, delta) to signed values while
// reading, in chunks through one fixed working buffer.
class SampleConverter {
public:
    void Reset(QINPUT& streamIn, uint16_t format);
    // Reads count values from the stream and writes count signed 8-bit values to destination.
    void Convert(int8_t* destination, uint32_t count);
    // Reads count values and writes them as floats: 8-bit data as its values, 16-bit data as its
    // values / 256 when sixteenBits, else as the 8-bit values Convert gives.
    void Convert(float* destination, uint32_t count, bool sixteenBits);

private:
    // Reads count values and hands each, as a signed 16-bit value (8-bit ones as b * 256), to
    // put(index, value).
    template <class Put>
    void ConvertEach(uint32_t count, Put put);

    // Reads k values of the source form into workBuffer as 16-bit values (8-bit ones as b * 256).
    void ReadChunk(uint32_t k);

    int16_t workBuffer[kConvertChunkValues] = {};
    QINPUT* stream = nullptr;
    uint16_t sourceFormat = 0;
    int16_t deltaAccumulator = 0;
};

// How a store keeps its frames: as signed 8-bit values for the integer mixer, or as floats for the
// floating-point one, at 8 bits or, for 16-bit data, at 16.
enum class SampleForm : uint8_t { Bytes, Floats, WideFloats };

// The float frames of a slot, a channel after the other: right is left for a mono sample.
struct FloatFrames {
    const float* left = nullptr;
    const float* right = nullptr;
};

// The 256 sample slots of a mixer. In the form of bytes each stored sample is length signed 8-bit
// frames followed by kSampleGuardBytes guard bytes; in a form of floats it is length floats of each
// channel. A stereo sample (SAMPLE_STEREO: all left values, then all right ones) keeps both channels in
// a form of floats and is mixed down to (left + right) / 2 in the form of bytes.
class SampleStore {
public:
    // The form of the samples loaded from now on.
    void SetForm(SampleForm formIn) { form = formIn; }
    // The lowest empty slot filled with the converted data, or -1 when every slot is taken or there is
    // no memory for the block (the stream is then not read).
    int32_t Load(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd, uint16_t format);
    // Empties the slot; handles outside 0..255 are ignored.
    void Unload(int32_t handle);
    // The stored bytes of a slot, or null for an empty slot, a slot of floats or a handle outside 0..255.
    const int8_t* Data(int32_t handle) const;
    // The stored floats of a slot; null ones for an empty slot, a slot of bytes or a bad handle.
    FloatFrames Floats(int32_t handle) const;
    // The frames stored in a slot (guard bytes not counted), 0 for an empty slot or a bad handle.
    uint32_t Length(int32_t handle) const;

private:
    int32_t LoadBytes(int32_t slot, QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
                      uint16_t format);
    int32_t LoadFloats(int32_t slot, QINPUT& stream, uint32_t length, uint16_t format);

    SampleConverter converter;
    SampleForm form = SampleForm::Bytes;
    std::unique_ptr<int8_t[]> sampleSlots[kSampleSlotCount];
    std::unique_ptr<float[]> floatSlots[kSampleSlotCount];
    bool stereoSlots[kSampleSlotCount] = {};
    uint32_t storedLengths[kSampleSlotCount] = {};
};
