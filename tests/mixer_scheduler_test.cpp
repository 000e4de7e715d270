/*
 * Checks how the mixer divides output into ticks and when changes to a voice take hold. The tests
 * render a chosen number of frames while a callback counts ticks or records whether voice 0 is
 * playing. At a boundary the callback runs first and pending starts, stops and settings are taken
 * up after it, so a callback still sees the previous state. The callback's globals are shared by
 * the tests, and the fixture resets them before each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "drivers/mixer.h"
#include "support/mixer_fixture.h"

namespace {

// TickCallback is a plain function: the tests reach their mixer and counters through these.
TestMixer* tickMixer = nullptr;
int tickCount = 0;
std::vector<int> playingAtTick;  // VoiceIsPlaying(0) seen by each tick

void CountTick() noexcept { ++tickCount; }

// Needs tickMixer to be set. The value recorded is the state before this boundary's pending
// changes are taken up.
void RecordVoiceZero() noexcept {
    ++tickCount;
    playingAtTick.push_back(tickMixer->VoiceIsPlaying(0));
}

class MixerSchedulerTest : public testing::Test {
protected:
    void SetUp() override {
        tickCount = 0;
        playingAtTick.clear();
        tickMixer = &mixer;
        mixer.SetBpm(125);
    }
    // The mixer dies with the fixture, so the pointer must not outlive the test.
    void TearDown() override { tickMixer = nullptr; }

    TestMixer mixer;
};

TEST_F(MixerSchedulerTest, TickLengthFollowsTheTempo) {
    // At 44,100 Hz a tick is 110250 / tempo frames, rounded down: 110250 / 125 = 882 and 110250 /
    // 32 = 3445.3, giving 3445.
    const struct {
        uint8_t bpm;
        int32_t frames;
    } rows[] = {{125, 882}, {32, 3445}, {255, 432}, {1, 110250},
                {0, 3445}};  // no tempo yet: the slowest a module can set
    for (const auto& row : rows) {
        mixer.SetBpm(row.bpm);
        uint32_t carry = 0;
        EXPECT_EQ(TickFrames(mixer.GetBpm(), mixer.mixRate, carry), row.frames) << int(row.bpm);
    }
}

// At other rates than the reference, 44,100 Hz, the ticks carry their fractions of a frame: after any
// number of them the boundary stands where the reference's frames scaled to the rate put it, and no tick
// is more than a frame longer than another.
TEST(TickFramesTest, TicksAtOtherRatesCarryTheirFractions) {
    const struct {
        int32_t rate;
        uint8_t bpm;
    } rows[] = {{44100, 125}, {44100, 96}, {8000, 125}, {8000, 96}, {22050, 33}, {48000, 150}, {65535, 255}, {11025, 97}};
    for (const auto& row : rows) {
        // One carry runs through all the ticks of a row, because TickFrames keeps the unused
        // fraction there for its next call.
        uint32_t carry = 0;
        uint64_t frames = 0;
        int32_t shortest = INT32_MAX, longest = 0;
        for (uint64_t tick = 1; tick <= 1000; ++tick) {
            const int32_t length = TickFrames(row.bpm, row.rate, carry);
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
            frames += uint64_t(length);
            // Compares running totals, so a rounding error that builds up fails even when single
            // ticks look right. At 8000 Hz and tempo 96 the reference tick of 1148 frames scales
            // to 208.25, so ticks vary between 208 and 209.
            ASSERT_EQ(frames, FrameAtRate(tick * uint64_t(ReferenceTickFrames(row.bpm)), row.rate))
                << row.rate << " Hz, tempo " << int(row.bpm) << ", tick " << tick;
        }
        EXPECT_LE(longest - shortest, 1) << row.rate << " Hz, tempo " << int(row.bpm);
        // The reference rate uses whole frames, so nothing is ever left to carry.
        if (row.rate == kTickReferenceRate) {
            EXPECT_EQ(carry, 0u);
        }
    }
}

// A tick is called when its first frame is due, not when the previous tick is used up: 882 frames
// see one call, and 883 see two.
TEST_F(MixerSchedulerTest, CallsTheTickBeforeFrames0And882And1764) {
    mixer.TickCallback = CountTick;
    const struct {
        int32_t frames;
        int ticks;
    } rows[] = {{1, 1}, {882, 1}, {883, 2}, {1764, 2}, {1765, 3}, {2048, 3}};
    for (const auto& row : rows) {
        TestMixer fresh;
        fresh.SetBpm(125);
        fresh.TickCallback = CountTick;
        tickCount = 0;
        fresh.RenderStereo(row.frames);
        EXPECT_EQ(tickCount, row.ticks) << row.frames << " frames";
    }
    tickCount = 0;
    mixer.RenderStereo(2048);
    EXPECT_EQ(tickCount, 3);
    // The third tick ends at 3 * 882 = 2646, and 2646 - 2048 = 598 frames remain.
    EXPECT_EQ(mixer.Inspect().SamplesLeftInTick(), 598);
}

TEST_F(MixerSchedulerTest, TicksRunOnAcrossBuffers) {
    mixer.TickCallback = CountTick;
    // 20 * 100 + 48 is again 2048 frames, but the boundaries at 882 and 1764 now fall inside
    // calls. The result must match the single large render.
    for (int call = 0; call < 20; ++call) mixer.RenderStereo(100);
    mixer.RenderStereo(48);
    EXPECT_EQ(tickCount, 3);
    EXPECT_EQ(mixer.Inspect().SamplesLeftInTick(), 598);
}

TEST_F(MixerSchedulerTest, NullCallbackStillKeepsTime) {
    mixer.RenderStereo(2048);
    EXPECT_EQ(mixer.Inspect().SamplesLeftInTick(), 598);
}

TEST_F(MixerSchedulerTest, BytesAndFramesFollowTheFormat) {
    const struct {
        uint16_t format;
        int32_t bytesPerFrame;
        int silence;
    } rows[] = {{0, 1, 128}, {OUTPUT_16BIT, 2, 0}, {OUTPUT_STEREO, 2, 128}, {OUTPUT_16BIT | OUTPUT_STEREO, 4, 0}};
    for (const auto& row : rows) {
        TestMixer m(1, row.format);
        EXPECT_EQ(m.BytesToFrames(4096), 4096 / row.bytesPerFrame);
        EXPECT_EQ(m.FramesToBytes(1000), 1000 * row.bytesPerFrame);
        std::vector<uint8_t> buffer(64, 0x55);
        EXPECT_EQ(m.FillSilence(buffer.data(), 64), 64);
        EXPECT_EQ(buffer, std::vector<uint8_t>(64, uint8_t(row.silence)));
        // 4099 bytes is no whole number of 2- or 4-byte frames: they fill 4098 and 4096 bytes, and
        // the last byte keeps 0x55.
        std::vector<uint8_t> mixed(4099, 0x55);
        EXPECT_EQ(m.MixBytes(mixed.data(), 4099), (4099 / row.bytesPerFrame) * row.bytesPerFrame);
        EXPECT_EQ(mixed[4098], row.bytesPerFrame == 1 ? row.silence : 0x55) << "bytes past the frames stay";
    }
}

// Voice 0 plays from inside the first tick; a stored sample of 10,000 frames.
class MixerTickBoundaryTest : public MixerSchedulerTest {
protected:
    // The base SetUp comes first, as it clears the records and points tickMixer at this mixer,
    // which the callback depends on.
    void SetUp() override {
        MixerSchedulerTest::SetUp();
        sample = mixer.Store(std::vector<int8_t>(10000, 60));
        mixer.TickCallback = RecordVoiceZero;
    }
    int32_t sample = -1;
};

// RecordVoiceZero raises tickCount first, so the first tick sees 1. A plain function cannot reach
// the fixture's sample member, so handle 0 has to name the sample stored in SetUp.
void PlayOnFirstTick() noexcept {
    RecordVoiceZero();
    if (tickCount == 1) {
        tickMixer->VoiceSetFrequency(0, 44100);
        tickMixer->VoiceSetVolume(0, 255);
        tickMixer->VoicePlay(0, 0, 0, 10000, 0, 0, 0, 0, 0);
        playingAtTick.push_back(tickMixer->VoiceIsPlaying(0));
    }
}

TEST_F(MixerTickBoundaryTest, PlayCountsFromTheNextBoundary) {
    mixer.TickCallback = PlayOnFirstTick;
    mixer.RenderStereo(882 + 1);
    // First tick: before and right after VoicePlay still idle; second tick: playing.
    EXPECT_EQ(playingAtTick, (std::vector<int>{0, 0, 1}));
}

TEST_F(MixerTickBoundaryTest, SettersApplyFromTheNextBoundary) {
    mixer.VoiceSetFrequency(0, 44100);
    mixer.VoiceSetVolume(0, 255);
    mixer.VoicePlay(0, sample, 0, 10000, 0, 0, 0, 0, 0);
    const std::vector<int16_t> first = mixer.RenderStereo(400);
    mixer.VoiceSetVolume(0, 0);
    // The tick has 482 frames left after the first 400. Output alternates left and right, so 2 *
    // 481 is the left value of its last frame and 2 * 482 that of the next tick's first.
    const std::vector<int16_t> rest = mixer.RenderStereo(482 + 10);
    EXPECT_EQ(first[0], 60 * 256);
    EXPECT_EQ(rest[2 * 481], 60 * 256) << "still the old volume at the last frame of the tick";
    EXPECT_EQ(rest[2 * 482], 0) << "the new volume from the first frame of the next tick";
}

// The second tick still records 1, because the zero frequency is taken up only after its callback.
// Restoring the frequency does not revive the voice; it takes a new VoicePlay.
TEST_F(MixerTickBoundaryTest, FrequencyZeroStopsForGood) {
    mixer.VoiceSetFrequency(0, 44100);
    mixer.VoicePlay(0, sample, 0, 10000, 0, 0, 0, 0, 0);
    mixer.RenderStereo(882);
    mixer.VoiceSetFrequency(0, 0);
    mixer.RenderStereo(882);
    mixer.VoiceSetFrequency(0, 44100);
    mixer.RenderStereo(882 + 1);
    EXPECT_EQ(playingAtTick, (std::vector<int>{0, 1, 0, 0}));
    mixer.VoicePlay(0, sample, 0, 10000, 0, 0, 0, 0, 0);
    // The previous render ended one frame into a tick, leaving 881. The 882nd frame here crosses
    // the next boundary, where the new start is taken up.
    mixer.RenderStereo(882);
    EXPECT_EQ(mixer.VoiceIsPlaying(0), 1);
}

TEST_F(MixerTickBoundaryTest, StopCancelsAPendingStart) {
    mixer.VoiceSetFrequency(0, 44100);
    mixer.VoicePlay(0, sample, 0, 10000, 0, 0, 0, 0, 0);
    mixer.VoiceStop(0);
    // The 883rd frame brings a second tick, and that one matters: the first would record 0 even if
    // the start had not been cancelled.
    mixer.RenderStereo(883);
    EXPECT_EQ(playingAtTick, (std::vector<int>{0, 0}));
}

}  // namespace
