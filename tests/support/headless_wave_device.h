#pragma once

#ifndef _WIN32

#include <atomic>
#include <cstdint>

#include "platform/wave_device.h"

// A wave device without sound or pace: every queued buffer is handed back as soon as its thread gets
// to it, so the refill runs as fast as it can. For long runs of the whole player in tests.
class HeadlessWaveDevice : public WaveDevice {
public:
    // Stereo, every standard format.
    MMRESULT GetCaps(WAVEOUTCAPSA& caps) override;
    MMRESULT Open(const WAVEFORMATEX& format, const WaveClient& client, HWAVEOUT* opened) override;

    std::atomic<uint64_t> bytesPlayed{0};
    std::atomic<uint64_t> buffersPlayed{0};
    // Once so many buffers are played the device is gone for good, as one that disappears.
    std::atomic<uint64_t> goneAfterBuffers{UINT64_MAX};
};

#endif
