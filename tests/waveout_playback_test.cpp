// The refill, the stop and the close of the wave output driver on the scriptable test device.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "drivers/waveout.h"
#include "support/counted_global_memory.h"
#include "support/test_wave_device.h"

namespace {

std::atomic<int> ticks{0};
void CountTick() noexcept { ++ticks; }

constexpr DWORD kVolumeBeforePlay = 0x40008000;

class WaveOutPlaybackTest : public testing::Test {
protected:
    void SetUp() override {
        InstallWaveDevice(&device);
        device.volume = kVolumeBeforePlay;
        ticks = 0;
        driver.TickCallback = CountTick;
        driver.Init();
    }
    void TearDown() override {
        if (driver.playing.load()) driver.PlayStop();
        if (driver.device != nullptr) driver.Exit();
        InstallWaveDevice(nullptr);
    }

    static std::vector<DWORD_PTR> FirstEight() { return {0, 1, 2, 3, 4, 5, 6, 7}; }

    // The refill thread queues returned buffers again on its own time: waits, for a bounded time,
    // until the device has seen count writes, and gives what it saw.
    TestWaveDevice::Record SeenAfterWrites(size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        TestWaveDevice::Record seen = device.Seen();
        while (seen.writtenUsers.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            seen = device.Seen();
        }
        return seen;
    }

    TestWaveDevice device;
    WaveOutDriver driver;
};

TEST_F(WaveOutPlaybackTest, AReturnedBufferIsMixedAndQueuedAgain) {
    driver.PlayStart();
    EXPECT_EQ(device.volume.load(), 0xFFFFFFFFu);
    ASSERT_TRUE(device.DeliverDone());
    ASSERT_TRUE(device.DeliverDone());
    std::vector<DWORD_PTR> expected = FirstEight();
    expected.push_back(0);
    expected.push_back(1);
    const TestWaveDevice::Record seen = SeenAfterWrites(10);
    EXPECT_EQ(seen.writtenUsers, expected);
    EXPECT_EQ(seen.queued, 8u);
    // The first mix begins a tick at once; 4096 frames at the slowest tempo's 3,445 frames a tick start two.
    EXPECT_EQ(ticks.load(), 2);
}

// The refill waits for the eight first writes, so the buffer goes out again after them.
TEST_F(WaveOutPlaybackTest, ABufferHandedBackDuringTheFirstWritesIsQueuedAgain) {
    device.doneAtWrite = 1;
    driver.PlayStart();
    const TestWaveDevice::Record seen = SeenAfterWrites(9);
    EXPECT_EQ(seen.writtenUsers, (std::vector<DWORD_PTR>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(seen.queued, 8u) << "no buffer may drop out of the queue";
    EXPECT_EQ(ticks.load(), 1);
}

// Open and close messages bring no refill: only the buffer handed back after them is queued again.
TEST_F(WaveOutPlaybackTest, OpenAndCloseMessagesDoNothing) {
    driver.PlayStart();
    device.Send(WOM_OPEN, 0);
    device.Send(WOM_CLOSE, 0);
    ASSERT_TRUE(device.DeliverDone());
    std::vector<DWORD_PTR> expected = FirstEight();
    expected.push_back(0);
    EXPECT_EQ(SeenAfterWrites(9).writtenUsers, expected);
    EXPECT_EQ(ticks.load(), 1);
}

// The callback only hands the buffer over: it returns while the mix is still held up in a tick, which
// runs on the driver's refill thread, and the buffer is queued again once the tick lets go.
TEST_F(WaveOutPlaybackTest, TheCallbackReturnsBeforeTheRefillMixes) {
    static std::atomic<bool> released{false};
    static std::atomic<bool> tickEntered{false};
    static std::thread::id tickThread;
    released = false;
    tickEntered = false;
    driver.TickCallback = []() noexcept {
        tickThread = std::this_thread::get_id();
        tickEntered = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!released.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    };
    driver.PlayStart();
    ASSERT_TRUE(device.DeliverDone());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!tickEntered.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(tickEntered.load());
    EXPECT_NE(tickThread, std::this_thread::get_id());
    EXPECT_EQ(device.Seen().writtenUsers, FirstEight()) << "not queued before its mix is done";
    released = true;
    std::vector<DWORD_PTR> expected = FirstEight();
    expected.push_back(0);
    EXPECT_EQ(SeenAfterWrites(9).writtenUsers, expected);
}

// A device that is gone answers the write with an error and never hands that buffer back: the driver
// notes it, and a new start begins without the note.
TEST_F(WaveOutPlaybackTest, ARefusedWriteMarksTheDeviceLost) {
    device.refusalAnswer = MMSYSERR_NODRIVER;
    device.writesBeforeRefusal = 9;
    driver.PlayStart();
    ASSERT_TRUE(device.DeliverDone());
    SeenAfterWrites(9);
    EXPECT_FALSE(driver.DeviceLost());
    ASSERT_TRUE(device.DeliverDone());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!driver.DeviceLost() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(driver.DeviceLost());
    EXPECT_EQ(device.Seen().refusedWrites, 1);
    EXPECT_EQ(driver.headers[1].dwFlags & WHDR_INQUEUE, 0u) << "the refused buffer is not out";
    driver.PlayStop();
    device.refusalAnswer = MMSYSERR_NOERROR;
    driver.PlayStart();
    EXPECT_FALSE(driver.DeviceLost());
}

TEST_F(WaveOutPlaybackTest, StopSilencesResetsThriceAndGivesTheVolumeBack) {
    driver.PlayStart();
    driver.PlayStop();
    const TestWaveDevice::Record seen = device.Seen();
    EXPECT_EQ(seen.resets, 3);
    EXPECT_EQ(seen.queued, 0u);
    EXPECT_EQ(seen.writtenUsers, FirstEight()) << "buffers that the resets hand back stay unqueued";
    EXPECT_EQ(ticks.load(), 0);
    EXPECT_EQ(device.volume.load(), kVolumeBeforePlay);
    for (const WAVEHDR& header : driver.headers) {
        EXPECT_EQ(header.dwFlags & (WHDR_PREPARED | WHDR_INQUEUE), 0u);
    }
}

TEST_F(WaveOutPlaybackTest, ABufferReturnedAfterStopIsNeitherMixedNorQueued) {
    driver.PlayStart();
    driver.PlayStop();
    WAVEHDR& late = driver.headers[3];
    const uint8_t before = static_cast<uint8_t>(late.lpData[0]);
    late.lpData[0] = 0x55;
    device.Send(WOM_DONE, reinterpret_cast<DWORD_PTR>(&late));
    EXPECT_EQ(device.Seen().writtenUsers, FirstEight());
    EXPECT_EQ(ticks.load(), 0);
    EXPECT_EQ(static_cast<uint8_t>(late.lpData[0]), 0x55) << "not mixed into";
    late.lpData[0] = static_cast<char>(before);
}

TEST_F(WaveOutPlaybackTest, ExitRetriesTheCloseEvery20Milliseconds) {
    driver.PlayStart();
    driver.PlayStop();
    device.stillPlayingCloses = 3;
    const int blocksHeld = GlobalBlocksHeld();
    const auto begin = std::chrono::steady_clock::now();
    driver.Exit();
    const auto waited = std::chrono::steady_clock::now() - begin;
    const TestWaveDevice::Record seen = device.Seen();
    EXPECT_EQ(seen.closeAttempts, 4);
    EXPECT_EQ(seen.closes, 1);
    EXPECT_GE(waited, std::chrono::milliseconds(60)) << "three waits of 20 ms";
    EXPECT_EQ(GlobalBlocksHeld(), blocksHeld - 1);
}

// A refill may be running on the refill thread when the stop comes: once PlayStop has returned,
// no tick runs, however many buffers the device still hands back.
TEST_F(WaveOutPlaybackTest, NoTickRunsOnceStopHasReturned) {
    driver.PlayStart();
    std::atomic<bool> stopped{false};
    std::atomic<int> ticksAfterStop{-1};
    std::thread deviceThread([&] {
        while (!stopped.load()) device.DeliverDone();
        const int atStop = ticksAfterStop.load();
        while (device.DeliverDone()) {
        }
        EXPECT_EQ(ticks.load(), atStop);
    });
    while (ticks.load() < 20) std::this_thread::yield();
    driver.PlayStop();
    ticksAfterStop = ticks.load();
    stopped = true;
    deviceThread.join();
    EXPECT_EQ(ticks.load(), ticksAfterStop.load());
    EXPECT_EQ(device.Seen().queued, 0u);
}

}  // namespace

#endif
