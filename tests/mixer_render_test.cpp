/*
 * Renders short stretches of sound and compares them with exact values, alongside the voice's
 * position, direction and playing state. A ramp sample, where frame n holds n - 100 wrapped to 8
 * bits, lets the output tell which frame was read. Positions count 2048 steps to a frame. Starts
 * and setter changes wait for a tick boundary, so tests make them before the first render or after
 * a whole tick. The level tests render a frame before they inspect multipliers, and the last tests
 * call the clipping and step-counting functions directly with boundary values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/integer_pass.h"
#include "drivers/voice_limits.h"
#include "support/mixer_fixture.h"

namespace {

// One voice at volume 255 and panning 0 in 16-bit stereo: the left output is 256 times the value read.
class MixerRenderTest : public testing::Test {
protected:
    void SetUp() override { mixer.SetBpm(125); }

    // Start, length and loop bounds are in frames, and a loop end is the first frame past the
    // loop. On a new mixer the first rendered frame is a tick boundary, so the whole setup takes
    // effect there.
    void Play(int32_t sample, uint32_t start, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
              uint16_t format, uint32_t frequency) {
        mixer.VoiceSetVolume(0, 255);
        mixer.VoiceSetPanning(0, 0);
        mixer.VoiceSetFrequency(0, frequency);
        mixer.VoicePlay(0, sample, start, length, loopBegin, loopEnd, 0, 0, format);
    }

    TestMixer mixer;
    // Must stay below mixer: members are initialised in declaration order, and this reference is
    // taken from the constructed mixer.
    const MixerVoice& voice = mixer.Voice(0);
};

// Two frames from 198 leave the position at 200 * 2048 = 409600, exactly the loop end. The wrap
// happens only when the next frame is due, and lands on 100 * 2048 + 1 = 204801, which still reads
// frame 100.
TEST_F(MixerRenderTest, ForwardLoopWrapsOneFractionStepLater) {
    const int32_t sample = mixer.Store(RampFrames(228), 100, 200, SAMPLE_SIGNED | SAMPLE_LOOP);
    Play(sample, 198, 228, 100, 200, SAMPLE_LOOP, 44100);
    EXPECT_EQ(mixer.RenderStoredValues(2), (std::vector<int32_t>{98, 99}));
    EXPECT_EQ(voice.position, 409600);
    EXPECT_EQ(mixer.RenderStoredValues(2), (std::vector<int32_t>{0, 1}));  // frames 100 and 101
    EXPECT_EQ(voice.position, 204801 + 2 * 2048);
}

// The position again rests on 409600 until another frame is due. Reflection then gives 409598, so
// frame 199 is heard a second time and each further frame subtracts 2048.
TEST_F(MixerRenderTest, PingPongLoopReflectsAtItsEnd) {
    const int32_t sample = mixer.Store(RampFrames(228), 100, 200, SAMPLE_SIGNED | SAMPLE_LOOP | SAMPLE_PINGPONG);
    Play(sample, 198, 228, 100, 200, SAMPLE_LOOP | SAMPLE_PINGPONG, 44100);
    mixer.RenderStoredValues(2);
    ASSERT_EQ(voice.position, 409600);
    EXPECT_EQ(mixer.RenderStoredValues(3), (std::vector<int32_t>{99, 98, 97}));  // 409,598 is frame 199
    EXPECT_EQ(voice.position, 409598 - 3 * 2048);
    EXPECT_EQ(voice.increment, -2048);
    EXPECT_EQ(voice.backwards, 1);
}

TEST_F(MixerRenderTest, PingPongLoopTurnsForwardsAtItsBegin) {
    const int32_t sample = mixer.Store(RampFrames(228), 100, 110, SAMPLE_SIGNED | SAMPLE_LOOP | SAMPLE_PINGPONG);
    Play(sample, 105, 228, 100, 110, SAMPLE_LOOP | SAMPLE_PINGPONG, 44100);
    // Both ends of the loop sound twice: 9, 9 where frame 109 is reflected and 0, 0 where frame
    // 100 is. The last three values prove that the second turn leaves the voice running forwards.
    const std::vector<int32_t> expected = {5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2};
    EXPECT_EQ(mixer.RenderStoredValues(int32_t(expected.size())), expected);
    EXPECT_EQ(voice.backwards, 0);
}

// At 88200 Hz a step is 4096, two frames, while the loop is only one frame long. The first step
// overshoots the loop by more than its length, and the voice ends instead of wrapping. The length
// stays 228, so the stop does not come from a shortened sample.
TEST_F(MixerRenderTest, OneFrameLoopAtDoubleSpeedPlaysOnceAndStops) {
    const int32_t sample = mixer.Store(RampFrames(228), 100, 101, SAMPLE_SIGNED | SAMPLE_LOOP);
    Play(sample, 100, 228, 100, 101, SAMPLE_LOOP, 88200);
    EXPECT_EQ(voice.length, 228u);
    EXPECT_EQ(mixer.RenderStoredValues(4), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(mixer.VoiceIsPlaying(0), 0);
    // Frame 100 holds 0; the same loop over frame 101 shows the one frame that was played.
    TestMixer other;
    const int32_t shifted = other.Store(RampFrames(228), 101, 102, SAMPLE_SIGNED | SAMPLE_LOOP);
    other.VoiceSetVolume(0, 255);
    other.VoiceSetPanning(0, 0);
    other.VoiceSetFrequency(0, 88200);
    other.VoicePlay(0, shifted, 101, 228, 101, 102, 0, 0, SAMPLE_LOOP);
    EXPECT_EQ(other.RenderStoredValues(4), (std::vector<int32_t>{1, 0, 0, 0}));
    EXPECT_EQ(other.VoiceIsPlaying(0), 0);
}

// The loop end of 5000 is cut to the length of 1000, so frame 999 is followed by 990.
TEST_F(MixerRenderTest, LoopEndPastTheLengthLoopsUpToTheLastFrame) {
    const int32_t sample = mixer.Store(RampFrames(1000), 990, 1000, SAMPLE_SIGNED | SAMPLE_LOOP);
    Play(sample, 995, 1000, 990, 5000, SAMPLE_LOOP, 44100);
    const std::vector<int32_t> values = mixer.RenderStoredValues(8);
    std::vector<int32_t> expected;
    // The ramp wraps at 8 bits: frame 995 gives 895 - 768 = 127, and frame 996 gives -128.
    for (int frame : {995, 996, 997, 998, 999, 990, 991, 992}) expected.push_back(int8_t(uint8_t(frame - 100)));
    EXPECT_EQ(values, expected);
}

// After 1000 frames the position is just past the sample, but the voice counts as playing until
// another frame is asked of it. The next render finds none, gives silence and stops the voice.
TEST_F(MixerRenderTest, SampleWithoutLoopContributesExactlyItsFrames) {
    const int32_t sample = mixer.Store(std::vector<int8_t>(1000, 100));
    Play(sample, 0, 1000, 0, 0, 0, 44100);
    const std::vector<int32_t> first = mixer.RenderStoredValues(1000);
    EXPECT_EQ(first, std::vector<int32_t>(1000, 100));
    EXPECT_EQ(mixer.VoiceIsPlaying(0), 1) << "it stops when a frame after the sample is due";
    EXPECT_EQ(mixer.RenderStoredValues(200), std::vector<int32_t>(200, 0));
    EXPECT_EQ(mixer.VoiceIsPlaying(0), 0);
}

TEST_F(MixerRenderTest, KeyOffWithoutLoopTurnsABackwardsVoiceForwards) {
    const int32_t sample = mixer.Store(RampFrames(228), 100, 110, SAMPLE_SIGNED | SAMPLE_LOOP | SAMPLE_PINGPONG);
    Play(sample, 103, 228, 100, 110, SAMPLE_SUSTAIN | SAMPLE_SUSTAIN_PINGPONG, 44100);
    // The fixture's view of the voice is const, so changes go through ChangeVoice. With the loop
    // cut to 100..104, a voice starting at 103 meets the end after one frame.
    mixer.ChangeVoice(0, [](MixerVoice& v) {
        v.activeLoopBegin = 100;
        v.activeLoopEnd = 104;
    });
    EXPECT_EQ(mixer.RenderStoredValues(2), (std::vector<int32_t>{3, 3}));  // reflected at 104 into frame 103
    ASSERT_EQ(voice.backwards, 1);
    mixer.VoiceKeyOff(0);  // no loop left: forwards again, even before the next tick boundary
    // After the reflection and one step back the position lies in frame 102. Reading on through
    // frame 104 shows that the old loop end no longer turns the voice.
    EXPECT_EQ(mixer.RenderStoredValues(3), (std::vector<int32_t>{2, 3, 4}));
    EXPECT_GT(voice.increment, 0);
}

TEST_F(MixerRenderTest, VolumeZeroVoiceStillAdvances) {
    const int32_t sample = mixer.Store(RampFrames(2000));
    Play(sample, 0, 2000, 0, 0, 0, 44100);
    mixer.VoiceSetVolume(0, 0);
    // 882 frames are exactly one tick at tempo 125, so the volume set afterwards applies from the
    // very next frame. With fewer frames the voice would stay silent until the tick ended.
    EXPECT_EQ(mixer.RenderStoredValues(882), std::vector<int32_t>(882, 0));
    EXPECT_EQ(voice.position, 882 * 2048);
    mixer.VoiceSetVolume(0, 255);
    // Frames 882 and 883 hold 782 and 783 wrapped to 8 bits, that is 14 and 15.
    EXPECT_EQ(mixer.RenderStoredValues(2), (std::vector<int32_t>{int8_t(uint8_t(782)), int8_t(uint8_t(783))}));
}

TEST_F(MixerRenderTest, EmptySlotOrBadHandleStopsAtTheFirstFrame) {
    // Only one sample is stored, and none of these handles names it. The sample data is nonzero,
    // so reading it by mistake would show in the output.
    for (const int32_t handle : {-1, 5, 256, 100000}) {
        TestMixer m;
        m.Store(std::vector<int8_t>(100, 100));
        m.VoiceSetFrequency(0, 44100);
        m.VoiceSetVolume(0, 255);
        m.VoicePlay(0, handle, 0, 100, 0, 0, 0, 0, 0);
        EXPECT_EQ(m.RenderStoredValues(3), (std::vector<int32_t>{0, 0, 0}));
        EXPECT_EQ(m.VoiceIsPlaying(0), 0) << handle;
    }
}

TEST_F(MixerRenderTest, InterpolationReadsTheFrameAfterAndTheGuardBytes) {
    TestMixer m(1, OUTPUT_16BIT | OUTPUT_STEREO | OUTPUT_INTERPOLATE);
    const int32_t sample = m.Store({0, 100, -100, 40});
    m.VoiceSetVolume(0, 255);
    m.VoiceSetPanning(0, 0);
    m.VoiceSetFrequency(0, 22050);  // half a frame per output frame
    m.VoicePlay(0, sample, 0, 4, 0, 0, 0, 0, 0);
    // Odd outputs are midpoints: (0 + 100) / 2 = 50, (100 - 100) / 2 = 0, (-100 + 40) / 2 = -30.
    // The eighth blends the last frame with the zero behind it, 40 / 2 = 20, and then the voice
    // ends.
    EXPECT_EQ(m.RenderStoredValues(10), (std::vector<int32_t>{0, 50, 100, 0, -100, -30, 40, 20, 0, 0}));
}

// One voice of the stored value 127 at volume 255: its multipliers and the first frame they give.
TEST(MixerLevelTest, PoolAndPanningGiveTheWorkedLevels) {
    // A larger pool lowers each voice's multipliers to leave room for the sum. Alone, the value
    // 127 gives 127 * 256 = 32512. Among thirty-two, the left side gives 127 * 1539 * 256 >> 13 =
    // 6107 and the right, with 1552, gives 6159.
    const struct {
        const char* name;
        uint16_t pool;
        int32_t panning;
        int32_t left, right;  // multipliers
        std::vector<int16_t> frame;
    } rows[] = {
        {"one voice at full left gives the full scale", 1, 0, 65536, 0, {32512, 0}},
        {"thirty-two voices centred", 32, 128, 1539, 1552, {(127 * 1539 * 256) >> 13, 6159}},
    };
    for (const auto& row : rows) {
        TestMixer mixer(row.pool);
        const int32_t sample = mixer.Store(std::vector<int8_t>(100, 127));
        mixer.VoiceSetVolume(0, 255);
        mixer.VoiceSetPanning(0, row.panning);
        mixer.VoiceSetFrequency(0, 44100);
        mixer.VoicePlay(0, sample, 0, 100, 0, 0, 0, 0, 0);
        EXPECT_EQ(mixer.RenderStereo(1), row.frame) << row.name;
        EXPECT_EQ(mixer.Inspect().Multipliers(0).left, row.left) << row.name;
        EXPECT_EQ(mixer.Inspect().Multipliers(0).right, row.right) << row.name;
    }
}

// The side panned towards keeps 65536 and the other falls to 0 at the extreme. Panning 128 already
// lies just right of the middle, so there the left side has dropped to 65021.
TEST(MixerLevelTest, PanningFadesOnlyTheFarSide) {
    const struct {
        int32_t panning;
        int32_t left;
        int32_t right;
    } rows[] = {{0, 65536, 0}, {64, 65536, 32639}, {128, 65021, 65536}, {255, 0, 65536}};
    for (const auto& row : rows) {
        TestMixer mixer(1);
        mixer.VoiceSetVolume(0, 255);
        mixer.VoiceSetPanning(0, row.panning);
        mixer.VoiceSetFrequency(0, 44100);
        mixer.VoicePlay(0, mixer.Store({1}), 0, 1, 0, 0, 0, 0, 0);
        // Multipliers are worked out at a tick boundary, so one frame must be rendered before they
        // are inspected.
        mixer.RenderStereo(1);
        EXPECT_EQ(mixer.Inspect().Multipliers(0).left, row.left) << row.panning;
        EXPECT_EQ(mixer.Inspect().Multipliers(0).right, row.right) << row.panning;
    }
}

TEST(MixerLevelTest, MonoAnd8BitOutput) {
    const struct {
        uint16_t format;
        // Unsigned 8-bit output is centred on 128: 127 becomes 255 and -128 becomes 0, while the
        // silent right side stays at 128. In 16 bits, 127 * 256 is 0x7F00, stored low byte first.
        std::vector<uint8_t> bytes;  // one frame of the stored value 127, then one of -128
    } rows[] = {{0, {255, 0}}, {OUTPUT_STEREO, {255, 128, 0, 128}}, {OUTPUT_16BIT, {0x00, 0x7F, 0x00, 0x80}}};
    for (const auto& row : rows) {
        TestMixer mixer(1, row.format);
        mixer.VoiceSetVolume(0, 255);
        mixer.VoiceSetPanning(0, 0);
        mixer.VoiceSetFrequency(0, 44100);
        mixer.VoicePlay(0, mixer.Store({127, -128}), 0, 2, 0, 0, 0, 0, 0);
        std::vector<uint8_t> out(row.bytes.size());
        mixer.MixBytes(out.data(), int32_t(out.size()));
        EXPECT_EQ(out, row.bytes) << row.format;
    }
}

TEST(MixerClipTest, ClipTo8Bounds) {
    const int32_t shift = 21;
    const int32_t one = 1 << shift;
    // The shift rounds down, so -1 becomes -1 + 128 = 127 and 127 * one + one - 1 still gives 255.
    // Values beyond -128 or 127 after the shift are held at 0 or 255.
    const int32_t accumulators[] = {0, -128 * one, -128 * one - 1, INT32_MIN, 127 * one, 127 * one + one - 1,
                                    INT32_MAX, one, -1};
    const std::vector<uint8_t> expected = {128, 0, 0, 0, 255, 255, 255, 129, 127};
    std::vector<uint8_t> out(expected.size());
    ClipTo8(accumulators, out.data(), int32_t(out.size()), shift);
    EXPECT_EQ(out, expected);
}

TEST(MixerClipTest, ClipTo16Bounds) {
    const int32_t accumulators[] = {0, INT32_MAX, INT32_MIN, 32767 << 13, 32768 << 13, -32769 * 8192, 8192, -1};
    const std::vector<int16_t> expected = {0, 32767, -32768, 32767, 32767, -32768, 1, -1};
    std::vector<int16_t> out(expected.size());
    // The output is addressed as bytes, but the count is in 16-bit samples.
    ClipTo16(accumulators, reinterpret_cast<uint8_t*>(out.data()), int32_t(out.size()), 13);
    EXPECT_EQ(out, expected);
}

// The boundary itself counts: from 0 by 2048, boundary 2047 gives 1 and 2048 gives 2. A zero
// increment never leaves, so the cap is returned. The INT32 rows need a distance wider than 32
// bits; from INT32_MAX by INT32_MIN, the positions 2147483647 and -1 fit, hence 2.
TEST(CountStepsTest, CountsPositionsUpToTheBoundary) {
    const struct {
        int32_t position, boundary, increment, cap, steps;
    } rows[] = {
        {0, 2047, 2048, 100, 1},        {0, 2048, 2048, 100, 2},       {100, 99, 2048, 100, 0},
        {0, 1000 * 2048, 2048, 100, 100}, {4096, 0, -2048, 100, 3},     {0, 1, -2048, 100, 0},
        {5, 5, 0, 77, 77},              {INT32_MIN, INT32_MAX, 1, 9, 9}, {INT32_MAX, INT32_MIN, INT32_MIN, 9, 2},
        {0, 10, 1, 0, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CountSteps(row.position, row.boundary, row.increment, row.cap), row.steps)
            << row.position << " to " << row.boundary << " by " << row.increment;
}

}  // namespace
