// The play loop's two threads, many times over, on the headless device (whose thread refills as fast
// as it can, so ticks run all the time): playback started and stopped at every moment, through the
// play routine itself and through its steps one by one, where a tick after PlayStop can be seen. Run
// in the ThreadSanitizer suite, which fails on any race report.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/play_module.h"
#include "drivers/mixer_view.h"
#include "drivers/waveout.h"
#include "player/it_module.h"
#include "player/playback_session.h"
#include "support/counted_global_memory.h"
#include "support/file_bytes.h"
#include "support/headless_wave_device.h"
#include "support/console_redirect.h"
#include "support/hostile_play.h"
#include "support/it_loading.h"
#include "support/it_writer.h"
#include "support/played_song.h"
#include "support/real_modules.h"
#include "support/recording_driver.h"

namespace {

constexpr int kRounds = 40;
// A module at least this long takes a while to load, so that a key can come during the load.
constexpr size_t kLongLoadBytes = 100000;
// Waits are bounded so that a stalled device fails the test instead of hanging it.
constexpr auto kLongestWait = std::chrono::seconds(5);

// The tick function of the step-by-step rounds: counts ticks and notes one that comes after PlayStop
// has returned.
struct SoakTicks {
    std::atomic<Module*> module{nullptr};
    std::atomic<int64_t> count{0};
    std::atomic<bool> stopReturned{false};
    std::atomic<bool> lateTick{false};
};
SoakTicks soakTicks;

void SoakTick() noexcept {
    if (soakTicks.stopReturned.load()) soakTicks.lateTick = true;
    ++soakTicks.count;
    soakTicks.module.load()->HandleTick();
}

template <typename Condition>
bool WaitFor(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + kLongestWait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

int32_t StoredSamples(const MixerDriver& driver) {
    int32_t stored = 0;
    for (int32_t handle = 0; handle < kSampleSlotCount; ++handle)
        if (MixerView(driver).Store().Data(handle) != nullptr) ++stored;
    return stored;
}

// Keys from a pipe and the printed text into a file, for the rounds through the play routine.
class PlayLoopSoakTest : public testing::Test {
protected:
    void SetUp() override { InstallWaveDevice(&device); }
    void TearDown() override { InstallWaveDevice(nullptr); }

    // A real module when there is one, for a load that takes a while; else the small test song.
    static std::vector<uint8_t> SongBytes() {
        for (const std::string& path : RealModulePaths()) {
            std::vector<uint8_t> bytes = ReadFileBytes(path);
            RecordingDriver driver;
            if (bytes.size() > kLongLoadBytes && LoadItModule(driver, bytes) != nullptr) return bytes;
        }
        return PlayedSongBytes();
    }

    // One round of the play loop's own order, stopped once `ticks` ticks have run after Start.
    void StepByStepRound(const std::vector<uint8_t>& bytes, int64_t ticks) {
        MemoryStream file(bytes);
        WaveOutDriver driver;
        driver.TickCallback = SoakTick;
        PlaybackSession session(driver);
        soakTicks.module = &session.Open(file.Stream(), LoadOptions{});
        session.Play();
        const int64_t startedAt = soakTicks.count.load();
        EXPECT_TRUE(WaitFor([&] { return soakTicks.count.load() >= startedAt + ticks; })) << "no ticks";
        session.Halt();
        soakTicks.stopReturned = true;
        // Buffers the device still held came back during PlayStop; give a late refill time to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_FALSE(soakTicks.lateTick.load()) << "a tick after PlayStop returned";
        session.Close();
        soakTicks.module = nullptr;
        EXPECT_EQ(StoredSamples(driver), 0) << "samples left in the driver";
        soakTicks.stopReturned = false;
        soakTicks.lateTick = false;
    }

    HeadlessWaveDevice device;
    PipedInput keys;
    CapturedOutput printed;
    const int blocksBefore = GlobalBlocksHeld();
};

TEST_F(PlayLoopSoakTest, StartsAndStopsManyTimesWhileTicksRun) {
    const std::vector<uint8_t> bytes = SongBytes();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // From a stop at once to one after 14 ticks, about six buffers of the device.
        StepByStepRound(bytes, (round % 8) * 2);
    }
    EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
}

TEST_F(PlayLoopSoakTest, StopsRightAfterPlayStart) {
    const std::vector<uint8_t> bytes = SongBytes();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        StepByStepRound(bytes, 0);
    }
    EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
}

TEST_F(PlayLoopSoakTest, ThePlayRoutineStopsAtEveryMomentFromTheLoadOn) {
    const std::vector<uint8_t> bytes = SongBytes();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        MemoryStream file(bytes);
        // Round 0 has the key waiting before the load; the others press it while the load, the start
        // or the playing runs, a little later each time.
        if (round == 0) keys.PressKey();
        const uint64_t buffersBefore = device.buffersPlayed.load();
        std::thread presser([&] {
            if (round == 0) return;
            std::this_thread::sleep_for(std::chrono::microseconds(250 * (round - 1)));
            WaitFor([&] { return device.buffersPlayed.load() >= buffersBefore + uint64_t(round % 4); });
            keys.PressKey();
        });
        PlayModule(file.File());
        presser.join();
        EXPECT_EQ(currentModule.load(), nullptr);
        EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
    }
    const std::string text = printed.Printed();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("Quovel Error"), std::string::npos) << text;
    size_t plays = 0;
    for (size_t at = text.find("Now playing"); at != std::string::npos; at = text.find("Now playing", at + 1)) ++plays;
    EXPECT_EQ(plays, size_t(kRounds));
}

}  // namespace

#endif
