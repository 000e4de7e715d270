#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/waveout_api.h"

// Wave device 0 of the platform's waveform audio (on Linux the ALSA device that TARNEL_AUDIO_DEVICE
// names, or ALSA's default), fed 16-bit frames from a queue of kBufferCount buffers.
// The device hands each played buffer back through its callback, which only counts it (a waveform
// callback may call no waveform function); one thread, the filler, waits for a free buffer, fills it
// and queues it, in turn. Buffers come back in the order they were queued.
class AudioOutput {
public:
    // Six buffers of about 23 ms (1,024 frames at 44,100 Hz): a key's effect is heard about a seventh
    // of a second later, plus the device's own latency.
    static constexpr int kBufferCount = 6;
    static constexpr uint32_t kBuffersASecond = 43;

    AudioOutput() = default;
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the device at the rate, with the channels asked for (1 or 2), or in mono when it has one
    // channel only. Empty on success, else the system's message.
    std::string Open(uint32_t rate, int channelsWanted);
    int Channels() const { return channels; }
    uint32_t BufferFrames() const { return bufferFrames; }

    // For the filler: waits until a buffer is free, and gives its Channels() × BufferFrames() samples;
    // null once Wake has been called.
    int16_t* WaitForFreeBuffer();
    // Queues the buffer just given; false when the device refuses it, as one that is gone does.
    bool QueueBuffer();
    // Which of the buffers the device plays now (the oldest it has not handed back), or -1 when it
    // holds none; the buffer a WaitForFreeBuffer gives is buffer (number of buffers queued so far)
    // modulo kBufferCount.
    int PlayingBuffer();
    int FreeBuffer() const { return int(queued % kBufferCount); }
    // Ends the filler's wait, now and for good.
    void Wake();

    // 0 to 100 percent of full scale, applied by the device to this program's sound only.
    void SetVolume(int percent);

    // Stops the sound, takes every buffer back and closes the device; after the filler has ended.
    void Close();

private:
    static void CALLBACK DeviceCallback(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                        DWORD_PTR param2);

    HWAVEOUT device = nullptr;
    int channels = 2;
    uint32_t bufferFrames = 0;
    std::vector<int16_t> samples;
    std::array<WAVEHDR, kBufferCount> headers{};
    std::mutex lock;
    std::condition_variable changed;
    uint64_t queued = 0;    // by the filler
    uint64_t returned = 0;  // guarded by lock
    bool woken = false;     // guarded by lock
};
