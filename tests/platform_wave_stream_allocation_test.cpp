// Once a stream of the platform layer is open, writing, playing, handing back and resetting allocate
// nothing, on any thread: the driver's refill queues from the audio path. Every allocation of this
// test program is counted.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "support/headless_wave_device.h"
#include "platform/waveout_api.h"

// The replacements pair malloc with free, which the compiler would take for a mismatch at every
// new expression it sees through.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

void* CountedAllocation(std::size_t bytes) noexcept {
    if (counting.load()) ++allocations;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* CountedAllocationOrThrow(std::size_t bytes) {
    if (void* memory = CountedAllocation(bytes)) return memory;
    throw std::bad_alloc();
}

}  // namespace

// Every form, so that no allocation goes past the count and every block comes back to free.
void* operator new(std::size_t bytes) { return CountedAllocationOrThrow(bytes); }
void* operator new[](std::size_t bytes) { return CountedAllocationOrThrow(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return CountedAllocation(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return CountedAllocation(bytes); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

constexpr int kBuffers = 4;
constexpr DWORD kBufferBytes = 8192;

// Counts the buffers handed back, allocating nothing itself.
struct DoneCounter {
    std::mutex mutex;
    std::condition_variable heard;
    int done = 0;

    static void CALLBACK Callback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
        if (message != WOM_DONE) return;
        auto* self = reinterpret_cast<DoneCounter*>(instance);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->done;
        self->heard.notify_all();
    }

    bool WaitFor(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return heard.wait_for(lock, std::chrono::seconds(10), [&] { return done >= count; });
    }
};

// At a volume below full, so that the stream scales every buffer into its own copy.
TEST(WaveStreamAllocationTest, NothingIsAllocatedOnceTheStreamIsOpen) {
    HeadlessWaveDevice device;
    InstallWaveDevice(&device);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 44100 * 4;
    DoneCounter counter;
    HWAVEOUT wave = nullptr;
    ASSERT_EQ(waveOutOpen(&wave, 0, &format, reinterpret_cast<DWORD_PTR>(&DoneCounter::Callback),
                          reinterpret_cast<DWORD_PTR>(&counter), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    std::vector<std::vector<char>> bytes(kBuffers, std::vector<char>(kBufferBytes, 0x10));
    std::vector<WAVEHDR> headers(kBuffers);
    for (int i = 0; i < kBuffers; ++i) {
        headers[i].lpData = bytes[i].data();
        headers[i].dwBufferLength = kBufferBytes;
        waveOutPrepareHeader(wave, &headers[i], sizeof(WAVEHDR));
    }
    waveOutSetVolume(wave, 0x80008000);

    counting = true;
    for (WAVEHDR& header : headers) waveOutWrite(wave, &header, sizeof header);
    const bool played = counter.WaitFor(kBuffers);
    for (WAVEHDR& header : headers) waveOutWrite(wave, &header, sizeof header);
    waveOutReset(wave);
    counting = false;

    EXPECT_TRUE(played);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(waveOutClose(wave), 0u);
    InstallWaveDevice(nullptr);
}

}  // namespace

#endif
