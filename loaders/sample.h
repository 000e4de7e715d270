#pragma once

#include <cstdint>

#include "loaders/it_format.h"
#include "loaders/load_options.h"

class Driver;
class QINPUT;

// One recorded sound with its playback settings. Its data live in the driver; the record keeps the
// handle and gives the data back when destroyed.
class Sample {
public:
    Sample() = default;
    Sample(const Sample&) = delete;
    Sample& operator=(const Sample&) = delete;
    ~Sample();

    // Reads the header at the stream's position and hands the data to the driver, at most storeLimit
    // frames of them. Raises "Not a sample", and without options.fullFormat "Stereo samples not
    // supportede" and "Bit 3 samples not supported". Answers what the load cost out of storeLimit: the
    // frames stored, or for a compressed or stereo sample the work of preparing them (PreparedFrames),
    // which counts what it decoded and read whether the frames keep it or not.
    uint32_t Load(Driver& driverIn, QINPUT& stream, uint32_t storeLimit = UINT32_MAX,
                  const LoadOptions& options = LoadOptions{});

    Driver* driver = nullptr;
    int32_t handle = -1;
    char fileName[13] = {};
    uint8_t globalVolume = 0;
    uint8_t flags = 0;
    uint8_t defaultVolume = 0;
    char name[26] = {};
    uint8_t convertFlags = 0;
    uint8_t defaultPan = 0;
    uint32_t length = 0;
    uint32_t loopBegin = 0;
    uint32_t loopEnd = 0;
    uint32_t c5Speed = 0;
    uint32_t sustainBegin = 0;
    uint32_t sustainEnd = 0;
    uint32_t dataOffset = 0;
    uint8_t vibratoSpeed = 0;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;
    uint8_t vibratoWaveform = 0;
    uint16_t format = 0;
};
