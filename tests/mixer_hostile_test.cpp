#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/mixer.h"
#include "support/case_name.h"
#include "support/mixer_fixture.h"

namespace {

constexpr int8_t kStoredValue = 50;
constexpr int32_t kTick = 882;

// Settings no loader would send; each must render defined output, end its passes and leave the voice
// in a known state (run under the sanitizers, an overflow or a stray read fails the test).
struct HostileCase {
    const char* name;
    uint32_t storedFrames;
    uint32_t start, length, loopBegin, loopEnd;
    uint16_t format;
    uint32_t frequency;
    int32_t framesHeard;  // output frames that carry the sample, out of 10 ticks
    int playing;          // VoiceIsPlaying after them
};

void PrintTo(const HostileCase& row, std::ostream* out) {
    *out << row.name;
}

class MixerHostileTest : public testing::TestWithParam<HostileCase> {};

TEST_P(MixerHostileTest, StaysDefined) {
    const HostileCase& c = GetParam();
    TestMixer mixer;
    mixer.SetBpm(125);
    const int32_t sample = mixer.Store(std::vector<int8_t>(c.storedFrames, kStoredValue), c.loopBegin, c.loopEnd,
                                       SAMPLE_SIGNED | c.format);
    mixer.VoiceSetVolume(0, 255);
    mixer.VoiceSetPanning(0, 0);
    mixer.VoiceSetFrequency(0, c.frequency);
    mixer.VoicePlay(0, sample, c.start, c.length, c.loopBegin, c.loopEnd, 0, 0, c.format);
    int32_t heard = 0;
    for (const int32_t value : mixer.RenderStoredValues(10 * kTick)) heard += value == kStoredValue ? 1 : 0;
    EXPECT_EQ(heard, c.framesHeard);
    EXPECT_EQ(mixer.VoiceIsPlaying(0), c.playing);
    const MixerVoice& v = mixer.Voice(0);
    if (v.active) {
        EXPECT_GE(v.position, 0);
        EXPECT_LE(int64_t(v.position), int64_t(v.length) * 2048 - 1 + (v.increment < 0 ? 0 : v.increment));
    }
}

constexpr uint32_t kHuge = 0xFFFFFFFFu;

INSTANTIATE_TEST_SUITE_P(
    Settings, MixerHostileTest,
    testing::Values(
        // A step of 0 would never end a run: the voice creeps on by 1/2048 frame per output frame.
        HostileCase{"frequencyBelowOneStepCreeps", 1000, 0, 1000, 0, 0, 0, 10, 10 * kTick, 1},
        HostileCase{"hugeFrequencyRunsOffTheEnd", 1000, 0, 1000, 0, 0, 0, kHuge, 1, 0},
        // A step longer than the loop leaves the position outside it after the wrap: one frame, then stop.
        HostileCase{"hugeFrequencyOverAShorterLoopStops", 1000, 0, 1000, 0, 1000, SAMPLE_LOOP, kHuge, 1, 0},
        // The step is bounded so that one step past the last frame still fits 32 bits.
        HostileCase{"hugeFrequencyOnTheLongestSample", kMaxSampleFrames, 0, kMaxSampleFrames, 0, kMaxSampleFrames,
                    SAMPLE_LOOP, kHuge, 10 * kTick, 1},
        HostileCase{"lengthBeyondTheAddressableFrames", 1000, 0, kHuge, 0, 0, 0, 44100, 1000, 0},
        HostileCase{"lengthBeyondTheStoredFrames", 1000, 0, 5000, 0, 0, 0, 44100, 1000, 0},
        HostileCase{"loopBeyondTheStoredFramesWrapsAtTheirEnd", 1000, 0, 5000, 0, 5000, SAMPLE_LOOP, 44100,
                    10 * kTick, 1},
        HostileCase{"startBeyondTheStoredFrames", 1000, 2000, 5000, 0, 0, 0, 44100, 0, 0},
        HostileCase{"loopBeginAfterLoopEnd", 1000, 0, 1000, 500, 100, SAMPLE_LOOP, 44100, 100, 0},
        HostileCase{"pingPongBeginAfterEnd", 1000, 0, 1000, 500, 100, SAMPLE_LOOP | SAMPLE_PINGPONG, 44100, 100, 0},
        HostileCase{"loopPointsBeyondTheLength", 1000, 0, 1000, 5000, 6000, SAMPLE_LOOP, 44100, 1000, 0},
        HostileCase{"emptyLoop", 1000, 0, 1000, 100, 100, SAMPLE_LOOP, 44100, 100, 0},
        HostileCase{"emptyPingPongLoop", 1000, 0, 1000, 100, 100, SAMPLE_LOOP | SAMPLE_PINGPONG, 44100, 100, 0},
        HostileCase{"loopEndingAtFrameZero", 1000, 0, 1000, 0, 0, SAMPLE_LOOP, 44100, 0, 0},
        HostileCase{"startPastTheLoop", 1000, 900, 1000, 0, 100, SAMPLE_LOOP, 44100, 0, 0},
        HostileCase{"lengthZero", 0, 0, 0, 0, 0, 0, 44100, 0, 0}),
    CaseName());

TEST(MixerHostileTest, CreepingVoiceMovesOneFractionStepPerFrame) {
    TestMixer mixer;
    mixer.SetBpm(125);
    mixer.VoiceSetFrequency(0, 10);
    mixer.VoicePlay(0, mixer.Store(std::vector<int8_t>(100, 1)), 7, 100, 0, 0, 0, 0, 0);
    mixer.RenderStereo(3 * kTick);
    EXPECT_EQ(mixer.Voice(0).position, 7 * 2048 + 3 * kTick);
}

// Travelling backwards in a sustain loop near the start, then released into a loop near the end: the
// reflection at the loop's begin would land outside the sample, so the voice stops.
TEST(MixerHostileTest, KeyOffIntoADistantLoopStops) {
    TestMixer mixer;
    mixer.SetBpm(125);
    const uint16_t format = SAMPLE_LOOP | SAMPLE_PINGPONG | SAMPLE_SUSTAIN | SAMPLE_SUSTAIN_PINGPONG;
    const int32_t sample = mixer.Store(std::vector<int8_t>(1000, kStoredValue), 900, 1000, SAMPLE_SIGNED | format);
    mixer.VoiceSetFrequency(0, 44100);
    mixer.VoicePlay(0, sample, 0, 1000, 900, 1000, 0, 10, format);
    mixer.RenderStereo(15);
    ASSERT_EQ(mixer.Voice(0).backwards, 1);
    mixer.VoiceKeyOff(0);
    mixer.RenderStereo(10);
    EXPECT_EQ(mixer.VoiceIsPlaying(0), 0);
}

TEST(MixerHostileTest, RenderingBeforeAnySetupEnds) {
    TestMixer mixer;
    mixer.mixRate = 0;  // no rate, no tempo: ticks of one frame, voices without a step
    mixer.VoiceSetFrequency(0, 44100);
    mixer.VoicePlay(0, mixer.Store(std::vector<int8_t>(100, 1)), 0, 100, 0, 0, 0, 0, 0);
    const std::vector<int16_t> out = mixer.RenderStereo(50);
    EXPECT_EQ(mixer.Voice(0).position, 50) << "one step of 1/2048 frame per output frame";
    EXPECT_EQ(out.size(), 100u);
}

}  // namespace
