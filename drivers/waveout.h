#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "drivers/mixer.h"
#include "platform/waveout_api.h"

constexpr int kWaveBufferCount = 8;
constexpr int32_t kWaveBufferBytes = 8192;
constexpr SIZE_T kWaveBlockBytes = kWaveBufferCount * kWaveBufferBytes;

// The driver the program plays through: the mixer, with wave device 0 as its output. Eight buffers of
// 8192 bytes stay queued on the device; each one it hands back is mixed anew and queued again by the
// driver's refill thread, which so runs every tick of the song. The device's callback only hands the
// buffer over: a waveform-audio callback may call no other waveform function (waveOutWrite from
// inside it can deadlock), and mixing there would hold up the device's thread.
class WaveOutDriver : public MixerDriver {
public:
    WaveOutDriver() = default;
    // Frees the buffer block if Exit has not; the device stays open when Exit was not called.
    ~WaveOutDriver() override;
    WaveOutDriver(const WaveOutDriver&) = delete;
    WaveOutDriver& operator=(const WaveOutDriver&) = delete;

    // Raises "Globalalloc failed" or one of the three device messages.
    void Init() override;
    void Exit() override;
    void PlayStart() override;
    // Returns when no refill runs and none can start.
    void PlayStop() override;
    void Update() override {}

    // Every refill holds the refill lock for the whole of its mix, and so for every tick. Another
    // thread that changes what the ticks use (the module's Start and Stop) holds it meanwhile, so that
    // the two never overlap.
    std::unique_lock<std::mutex> HoldTicks() override;

    // True once the device has refused a buffer: a device that is gone answers waveOutWrite with an
    // error and hands no buffer back, so playback cannot go on. Cleared by PlayStart.
    bool DeviceLost() const { return deviceLost.load(); }

    WAVEHDR headers[kWaveBufferCount] = {};
    WAVEOUTCAPSA caps = {};
    HWAVEOUT device = nullptr;
    uint8_t* bufferMemory = nullptr;
    HGLOBAL memoryHandle = nullptr;
    // While set, a buffer handed back is refilled and queued again. Read by the callback and the
    // refill thread.
    std::atomic<int32_t> playing{0};

private:
    static void CALLBACK WaveCallback(HWAVEOUT waveDevice, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                      DWORD_PTR param2);
    // On the device's thread: queues the header for the refill thread while playing is set.
    void HandOver(WAVEHDR& header);
    void RefillLoop();
    void Refill(WAVEHDR& header);
    // Writes the header to the device, noting a refusal.
    void Queue(WAVEHDR& header);
    // Ends the refill thread and forgets the headers still waiting for it.
    void StopRefillThread();
    void FreeBlock();

    std::mutex refillLock;
    // The headers handed back and not yet refilled, oldest first: at most the eight that are out.
    // Guarded by returnedLock, which is held only for a push or a pop, and which also orders every
    // change of playing against the callback's test of it.
    std::mutex returnedLock;
    std::condition_variable returnedChanged;
    std::array<WAVEHDR*, kWaveBufferCount> returned = {};
    int returnedFirst = 0;
    int returnedCount = 0;
    bool refillThreadEnding = false;
    std::thread refillThread;
    // The device volume found before PlayStart raised it; PlayStop gives it back, since on some systems
    // that volume is shared with every other program.
    DWORD volumeBeforePlay = 0;
    bool volumeKnown = false;
    std::atomic<bool> deviceLost{false};
};
