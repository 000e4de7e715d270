#pragma once

#ifndef _WIN32

#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/wave_device.h"

// A scriptable wave device for tests: its capabilities and its answers to open and close are set by
// the test, written buffers wait in a queue until the test hands them back, and every call is
// recorded. Buffers come back on the thread that asks for it (DeliverDone, Send, or waveOutReset).
class TestWaveDevice : public WaveDevice {
public:
    TestWaveDevice() = default;
    // Takes down a stream still open, as the end of the program would.
    ~TestWaveDevice() override;
    TestWaveDevice(const TestWaveDevice&) = delete;
    TestWaveDevice& operator=(const TestWaveDevice&) = delete;

    MMRESULT GetCaps(WAVEOUTCAPSA& capsOut) override;
    MMRESULT Open(const WAVEFORMATEX& format, const WaveClient& client, HWAVEOUT* opened) override;

    // Hands the oldest queued buffer back with WOM_DONE; false when none is queued.
    bool DeliverDone();
    // Sends any message with param1 to the open stream's callback.
    void Send(UINT message, DWORD_PTR param1);

    // What the test sets, before the driver asks.
    WORD channels = 2;
    DWORD formats = 0x0FFF;
    MMRESULT capsAnswer = MMSYSERR_NOERROR;
    MMRESULT openAnswer = MMSYSERR_NOERROR;
    // Closes answered WAVERR_STILLPLAYING before one succeeds, besides those refused while buffers
    // are queued.
    int stillPlayingCloses = 0;
    // The next so many written buffers are handed back at once, from inside waveOutWrite, as an
    // unpaced device may do.
    int doneAtWrite = 0;
    // Not MMSYSERR_NOERROR: every write after the first writesBeforeRefusal is refused with it and
    // nothing more is queued, as by a device that is gone (MMSYSERR_NODRIVER).
    MMRESULT refusalAnswer = MMSYSERR_NOERROR;
    size_t writesBeforeRefusal = 0;

    // What the device saw.
    struct Record {
        std::vector<WAVEFORMATEX> openedFormats;
        std::vector<DWORD_PTR> writtenUsers;  // dwUser of every written header, in order
        int refusedWrites = 0;
        int resets = 0;
        int closeAttempts = 0;
        int closes = 0;
        bool open = false;
        size_t queued = 0;
        // The bytes of every buffer handed back by DeliverDone, in order: what the device played.
        std::vector<uint8_t> played;
    };
    Record Seen();

private:
    friend class TestWaveStream;
    std::mutex mutex;
    Record record;
    std::vector<WAVEHDR*> queue;
    // Buffers that DeliverDone has taken from the queue and is handing back: a reset returns only once
    // none is, as a real device's reset returns only once every buffer is back.
    int handingBack = 0;
    std::condition_variable handedBack;
    HWAVEOUT stream = nullptr;
};

#endif
