#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/wave_device.h"

// A stream whose own thread plays the queued headers in order and hands each back with WOM_DONE
// once its sound has been taken. The callback, and so the driver's refill, runs on that thread.
class QueuedWaveStream : public HWAVEOUT__ {
public:
    QueuedWaveStream(WaveDevice& deviceIn, const WaveClient& clientIn, const WAVEFORMATEX& formatIn);
    ~QueuedWaveStream() override;

    // Starts the player thread; called once the stream is fully built.
    void StartPlayer();

    void Write(WAVEHDR& header) override;
    void Reset() override;
    MMRESULT Close() override;

protected:
    // Takes the bytes of one header (already scaled by the volume); may block to keep pace.
    virtual void Play(const uint8_t* bytes, uint32_t count) = 0;
    // Throws away what was taken but not yet heard.
    virtual void Discard() = 0;
    // Ends the player thread; a derived stream calls it first in its destructor, before the state
    // that Play uses goes away.
    void StopPlayer();

    const WAVEFORMATEX format;

private:
    void PlayerLoop();
    void PlayHeader(const WAVEHDR& header);
    // With the lock held on entry and exit: empties the queue and hands it all back.
    void HandBackQueue(std::unique_lock<std::mutex>& lock);

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<WAVEHDR*> queue;
    bool playingHeader = false;
    bool resetRequested = false;
    bool closing = false;
    std::vector<uint8_t> scaled;  // the player's copy when the volume is not full
    std::thread player;
};
