#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/header_ring.h"
#include "platform/wave_device.h"

// A stream whose own thread plays the queued headers in order and hands each back with WOM_DONE
// once its sound has been taken. The callback, and so the driver's refill, runs on that thread.
// Everything the player thread uses is sized when the stream is made: nothing is allocated after.
//
// A device that is gone for good (Play says so, after its own attempts to recover) behaves as a
// Windows device that disappears: the header being played comes back, every later write is refused
// with MMSYSERR_NODRIVER, and the headers still queued come back only with a reset.
class QueuedWaveStream : public HWAVEOUT__ {
public:
    QueuedWaveStream(WaveDevice& deviceIn, const WaveClient& clientIn, const WAVEFORMATEX& formatIn);
    ~QueuedWaveStream() override;

    // Starts the player thread; called once the stream is fully built.
    void StartPlayer();

    // MMSYSERR_NODRIVER once the device is gone; MMSYSERR_NOMEM when the ring is full.
    MMRESULT Write(WAVEHDR& header) override;
    void Reset() override;
    MMRESULT Close() override;

protected:
    enum class Played { Taken, DeviceGone };

    // Takes bytes of one header (already scaled by the volume); may block to keep pace. Taken also
    // when a reset or the close cut a recovery short.
    virtual Played Play(const uint8_t* bytes, uint32_t count) = 0;
    // Throws away what was taken but not yet heard.
    virtual void Discard() = 0;
    // Ends the player thread; a derived stream calls it first in its destructor, before the state
    // that Play uses goes away.
    void StopPlayer();
    // Waits before another attempt to recover the device; false at once when a reset or the close
    // asks the player to stop, so that a recovery never holds them up.
    bool PauseBeforeRetry(DWORD milliseconds);

    const WAVEFORMATEX format;

private:
    void PlayerLoop();
    Played PlayHeader(const WAVEHDR& header);
    // With the lock held on entry and exit: empties the queue and hands it all back.
    void HandBackQueue(std::unique_lock<std::mutex>& lock);

    std::mutex mutex;
    std::condition_variable changed;
    HeaderRing queue;
    bool playingHeader = false;
    bool resetRequested = false;
    bool closing = false;
    bool deviceGone = false;
    std::vector<uint8_t> scaled;  // the player's copy when the volume is not full
    std::thread player;
};
