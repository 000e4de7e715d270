#pragma once

// Where the system has no waveform audio, waveOutGetDevCapsA and waveOutOpen reach "wave device 0"
// through this interface: the ALSA PCM normally, or a stand-in that a test installs.

#ifndef _WIN32

#include <atomic>

#include "platform/waveout_api.h"

// The function a device calls with WOM_OPEN, WOM_DONE (param1: the header) and WOM_CLOSE.
using WaveOutCallback = void (*)(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                 DWORD_PTR param2);

// What an open device is handed: whom to tell about returned buffers.
struct WaveClient {
    WaveOutCallback callback = nullptr;  // null: no messages
    DWORD_PTR instance = 0;
};

class WaveDevice {
public:
    virtual ~WaveDevice() = default;

    virtual MMRESULT GetCaps(WAVEOUTCAPSA& caps) = 0;
    // Opens a stream in a format already checked for sense; on success *opened is a heap object that
    // waveOutClose deletes once its Close has succeeded.
    virtual MMRESULT Open(const WAVEFORMATEX& format, const WaveClient& client, HWAVEOUT* opened) = 0;

    // As waveOutSetVolume gives it: low word left, high word right, 0xFFFF full. Streams scale by it.
    std::atomic<DWORD> volume{0xFFFFFFFF};
};

// One open stream of a device.
struct HWAVEOUT__ {
    HWAVEOUT__(WaveDevice& deviceIn, const WaveClient& clientIn) : device(deviceIn), client(clientIn) {}
    virtual ~HWAVEOUT__() = default;
    HWAVEOUT__(const HWAVEOUT__&) = delete;
    HWAVEOUT__& operator=(const HWAVEOUT__&) = delete;

    // Queues a prepared header (WHDR_INQUEUE already set by the caller); an error when the stream
    // cannot take it, such as MMSYSERR_NODRIVER once its device is gone.
    virtual MMRESULT Write(WAVEHDR& header) = 0;
    // Stops output and hands every queued header back; returns once they all are.
    virtual void Reset() = 0;
    // WAVERR_STILLPLAYING while headers are queued; otherwise stops the stream for good.
    virtual MMRESULT Close() = 0;

    // Marks the header done and hands it back with WOM_DONE.
    void HandBack(WAVEHDR& header);
    void Notify(UINT message, DWORD_PTR param1);

    WaveDevice& device;
    const WaveClient client;
};

// Makes device the one that waveOut calls reach; null goes back to the ALSA PCM. Install before
// opening and keep the device alive until its stream is closed.
void InstallWaveDevice(WaveDevice* device);
WaveDevice& CurrentWaveDevice();

#endif
