// Real-time pace through real libasound: N seconds of sound take about N seconds. Needs a sound
// server; scripts/pulse-pace-test runs it against a private PulseAudio daemon with a null sink.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "drivers/waveout.h"

namespace {

constexpr uint8_t kTempo = 125;
constexpr int kTicksPerSecond = 50;  // 882-frame ticks at 44,100 Hz and 125 bpm
constexpr int kWarmUpSeconds = 1;
constexpr int kMeasuredSeconds = 3;

std::atomic<int> ticks{0};
void CountTick() noexcept { ++ticks; }

void WaitForTicks(int count) {
    while (ticks.load() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(PlayLoopPaceTest, SecondsOfSoundTakeAboutAsManySeconds) {
    if (std::getenv("PULSE_SERVER") == nullptr) {
        GTEST_SKIP() << "no sound server: run scripts/pulse-pace-test, which starts one with a null sink";
    }
    WaveOutDriver driver;
    driver.TickCallback = CountTick;
    driver.Init();
    driver.PlayStart();
    {
        std::unique_lock<std::mutex> noTick = driver.HoldTicks();
        driver.SetBpm(kTempo);
    }
    // The warm-up lets the queue fill; from then on mixing runs ahead of the sound by a constant lead.
    WaitForTicks(kWarmUpSeconds * kTicksPerSecond);
    const auto begin = std::chrono::steady_clock::now();
    WaitForTicks((kWarmUpSeconds + kMeasuredSeconds) * kTicksPerSecond);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    driver.PlayStop();
    driver.Exit();

    std::printf("%d s of sound took %.2f s\n", kMeasuredSeconds, took.count());
    EXPECT_GT(took.count(), 0.7 * kMeasuredSeconds);
    EXPECT_LT(took.count(), 1.5 * kMeasuredSeconds);
}

}  // namespace

#endif
