/*
 * Checks the levels a mixer settles when playing starts, and the rules by which its voices are
 * handed out, set, started, keyed and stopped. The tests call the mixer through TestMixer and read
 * its levels or the fields of a voice back. VoicePlay fills in the voice but leaves its start
 * pending, so tests that need a sounding voice render a few frames after it. Voice gives a live
 * view: a reference taken once shows what later calls do, whereas a MixerVoice copy is a snapshot
 * to compare against.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

#include "drivers/mixer.h"
#include "support/case_name.h"
#include "support/mixer_fixture.h"

namespace {

// Everything the voice operations can change.
auto Fields(const MixerVoice& v) {
    // make_tuple copies the values and gives one == over them, which the tests for calls without
    // effect rely on. A field left out here could change in those tests without failing them.
    return std::make_tuple(v.sampleHandle, v.keyOn, v.loopOn, v.backwards, v.pingPong, v.allocated,
                           v.startPending, v.active, v.start, v.length, v.activeLoopBegin, v.activeLoopEnd,
                           v.format, v.loopBegin, v.loopEnd, v.sustainBegin, v.sustainEnd, v.frequency,
                           v.volume, v.panning, v.position, v.increment);
}

TEST(MixerAmplificationTest, EntriesAreVoiceCountToThePower052) {
    // The entries are fixed point with 65536 for 1, fractions dropped: 2 voices give 2^0.52 =
    // 1.43396, times 65536 is 93975.
    const struct {
        int voices;
        int32_t entry;
    } rows[] = {{1, 65536}, {2, 93975}, {3, 116033}, {32, 397336}, {64, 569762}, {128, 817013}};
    for (const auto& row : rows) EXPECT_EQ(Amplification(row.voices), row.entry) << row.voices;
}

// The expected amplitude is the Amplification entry over voicesKept << outputShift, rounded down.
// 2 voices with shift 1 give 93975 / 4 = 23493, and 32 voices with shift 3 give 397336 / 256 =
// 1552.
struct PlayStartCase {
    uint16_t voicesAsked;
    uint16_t voicesKept;
    int32_t outputShift;
    int32_t voiceAmplitude;
};

// The asked count is enough to tell the rows apart; voicesKept is not, since 256 and 300 both keep
// 256 voices.
std::string Describe(const PlayStartCase& c) {
    return "voices asked " + std::to_string(c.voicesAsked);
}

void PrintTo(const PlayStartCase& c, std::ostream* out) {
    *out << Describe(c);
}

class MixerPlayStartTest : public testing::TestWithParam<PlayStartCase> {};

TEST_P(MixerPlayStartTest, ChoosesShiftAndAmplitude) {
    const PlayStartCase& c = GetParam();
    // Constructing the mixer already settles the voice count and levels, so no PlayStart call is
    // needed here.
    const TestMixer mixer(c.voicesAsked);
    EXPECT_EQ(mixer.voiceCount, c.voicesKept);
    EXPECT_EQ(mixer.Inspect().Levels().outputShift, c.outputShift);
    EXPECT_EQ(mixer.Inspect().Levels().voiceAmplitude, c.voiceAmplitude);
    // All voices at full strength on one accumulator must still fit 32 bits.
    EXPECT_LE(int64_t(128) * 256 * c.voiceAmplitude * c.voicesKept, int64_t(1) << 31);
}

// voiceCount 0 would divide by zero; PlayStart takes it as one voice.
INSTANTIATE_TEST_SUITE_P(VoiceCounts, MixerPlayStartTest,
                         testing::Values(PlayStartCase{1, 1, 0, 65536}, PlayStartCase{2, 2, 1, 23493},
                                         PlayStartCase{4, 4, 2, 8422}, PlayStartCase{8, 8, 2, 6038},
                                         PlayStartCase{16, 16, 3, 2164}, PlayStartCase{32, 32, 3, 1552},
                                         PlayStartCase{64, 64, 4, 556}, PlayStartCase{128, 128, 4, 398},
                                         PlayStartCase{200, 200, 4, 322}, PlayStartCase{256, 256, 5, 143},
                                         PlayStartCase{300, 256, 5, 143}, PlayStartCase{0, 1, 0, 65536}),
                         DescribedCaseName());

// The limit is in frames: 4096 stereo frames and 8192 mono frames both make 8192 values. The last
// row shows that the sample width plays no part.
TEST(MixerPlayStartTest, ChunkLimitFollowsTheChannels) {
    EXPECT_EQ(TestMixer(32, OUTPUT_16BIT | OUTPUT_STEREO).Inspect().ChunkLimit(), 4096);
    EXPECT_EQ(TestMixer(32, OUTPUT_16BIT).Inspect().ChunkLimit(), 8192);
    EXPECT_EQ(TestMixer(32, 0).Inspect().ChunkLimit(), 8192);
}

TEST(MixerPlayStartTest, FreesAndSilencesEveryVoice) {
    TestMixer mixer(4);
    const int32_t sample = mixer.Store(std::vector<int8_t>(100, 50));
    EXPECT_EQ(mixer.VoiceAlloc(), 0);
    mixer.VoiceSetFrequency(0, 44100);
    mixer.VoicePlay(0, sample, 0, 100, 0, 0, 0, 0, 0);
    // Without rendering, the start would still be pending and the voice would not count as
    // playing, leaving PlayStart nothing to silence.
    mixer.RenderStereo(10);
    ASSERT_EQ(mixer.VoiceIsPlaying(0), 1);
    // Voice 0 is still allocated here. Getting handle 0 again below therefore shows that PlayStart
    // emptied the pool, not just that it stopped the sound.
    mixer.PlayStart();
    EXPECT_EQ(mixer.VoiceIsPlaying(0), 0);
    EXPECT_EQ(mixer.Voice(0).volume, 0);
    EXPECT_EQ(mixer.VoiceAlloc(), 0);
    EXPECT_TRUE(mixer.AtTickBoundary());
}

TEST(FrequencyToIncrementTest, IsFloorOfFrequencyTimes2048OverRate) {
    // An increment of 2048 is one sample frame per output frame. 21 and 22 straddle the smallest
    // step: 21 * 2048 = 43008 stays below 44100 and gives 0, 22 * 2048 = 45056 gives 1. The
    // largest frequency needs a 64-bit product.
    const struct {
        uint32_t frequency;
        uint32_t rate;
        uint32_t increment;
    } rows[] = {
        {44100, 44100, 2048}, {22050, 44100, 1024}, {8363, 44100, 388}, {21, 44100, 0}, {22, 44100, 1},
        {0xFFFFFFFFu, 44100, uint32_t((uint64_t(0xFFFFFFFFu) * 2048) / 44100)},
        {44100, 65536 + 44100, 2048},  // the rate counts as 16 bits
        {44100, 0, 0},                 // no rate yet: no step rather than a division by zero
    };
    for (const auto& row : rows)
        EXPECT_EQ(FrequencyToIncrement(row.frequency, row.rate), row.increment)
            << row.frequency << " at " << row.rate;
}

TEST(MixerVoicePoolTest, HandsOutLowestFreeVoice) {
    TestMixer mixer(32);
    for (int32_t v = 0; v < 32; ++v) ASSERT_EQ(mixer.VoiceAlloc(), v);
    // Asked twice, so that a failed request is also seen to leave the pool as it was.
    EXPECT_EQ(mixer.VoiceAlloc(), -1);
    EXPECT_EQ(mixer.VoiceAlloc(), -1);
    mixer.VoiceFree(5);
    EXPECT_EQ(mixer.VoiceAlloc(), 5);
}

// Freeing returns the handle to the pool and does not stop the sound. One frame is rendered on
// each side of VoiceFree, so the 1000-frame sample cannot have ended by itself.
TEST(MixerVoicePoolTest, FreeingKeepsTheVoiceSounding) {
    TestMixer mixer;
    const int32_t sample = mixer.Store(std::vector<int8_t>(1000, 50));
    const int32_t voice = mixer.VoiceAlloc();
    mixer.VoiceSetFrequency(voice, 44100);
    mixer.VoicePlay(voice, sample, 0, 1000, 0, 0, 0, 0, 0);
    mixer.RenderStereo(1);
    mixer.VoiceFree(voice);
    mixer.RenderStereo(1);
    EXPECT_EQ(mixer.VoiceIsPlaying(voice), 1);
}

TEST(MixerVoicePoolTest, HandlesOutsideThePoolChangeNothing) {
    TestMixer mixer(2);
    const MixerVoice before = mixer.Voice(0);
    // With a pool of 2, handle 2 is the first one outside and -1 is what a failed VoiceAlloc
    // returns, so callers may pass that result on unchecked.
    for (const int32_t handle : {-1, 2, 127, 1000}) {
        mixer.VoiceFree(handle);
        mixer.VoiceSetVolume(handle, 200);
        mixer.VoiceSetPanning(handle, 200);
        mixer.VoiceSetFrequency(handle, 1234);
        mixer.VoicePlay(handle, 0, 0, 10, 0, 0, 0, 0, SAMPLE_LOOP);
        mixer.VoiceKeyOff(handle);
        mixer.VoiceKeyOn(handle);
        mixer.VoiceStop(handle);
        EXPECT_EQ(mixer.VoiceIsPlaying(handle), 0);
    }
    // Voice 2 can be inspected although the pool ends before it, which shows whether a setter
    // wrote there anyway.
    EXPECT_EQ(mixer.Voice(2).volume, 0);
    EXPECT_EQ(mixer.Voice(2).frequency, 0u);
    EXPECT_TRUE(Fields(before) == Fields(mixer.Voice(0)));
}

// Volume and panning wrap instead of saturating: 0x1FF becomes 0xFF and 0x140 becomes 0x40. The
// frequency keeps more than 16 bits.
TEST(MixerVoiceSettersTest, KeepTheLow8BitsAndTheBpm) {
    TestMixer mixer;
    mixer.VoiceSetVolume(0, 0x1FF);
    mixer.VoiceSetPanning(0, 0x140);
    mixer.VoiceSetFrequency(0, 123456);
    mixer.SetBpm(150);
    EXPECT_EQ(mixer.Voice(0).volume, 0xFF);
    EXPECT_EQ(mixer.Voice(0).panning, 0x40);
    EXPECT_EQ(mixer.Voice(0).frequency, 123456u);
    EXPECT_EQ(mixer.GetBpm(), 150);
}

TEST(MixerVoicePlayTest, StartAtLengthChangesNothing) {
    TestMixer mixer;
    const int32_t sample = mixer.Store(std::vector<int8_t>(1000, 50));
    mixer.VoiceSetFrequency(0, 44100);
    mixer.VoicePlay(0, sample, 0, 1000, 0, 0, 0, 0, 0);
    mixer.RenderStereo(10);
    const MixerVoice before = mixer.Voice(0);
    // Both calls leave no frame to play, and the loop flag does not rescue them. The voice already
    // sounding must go on untouched, so the check has to come before any field is written.
    mixer.VoicePlay(0, sample, 500, 500, 0, 0, 0, 0, SAMPLE_LOOP);
    mixer.VoicePlay(0, sample, 1000, 1000, 0, 0, 0, 0, SAMPLE_LOOP);
    EXPECT_TRUE(Fields(before) == Fields(mixer.Voice(0)));
    EXPECT_EQ(mixer.VoiceIsPlaying(0), 1);
}

TEST(MixerVoicePlayTest, ClampsLoopEndsToTheLengthAndHoldsTheKey) {
    TestMixer mixer;
    // Both loop ends lie past the 1000 frames. Handle 7 names no stored sample, which does no harm
    // because nothing is rendered.
    mixer.VoicePlay(0, 7, 10, 1000, 990, 5000, 20, 6000, SAMPLE_LOOP | SAMPLE_SUSTAIN);
    const MixerVoice& v = mixer.Voice(0);
    EXPECT_EQ(v.loopEnd, 1000u);
    EXPECT_EQ(v.sustainEnd, 1000u);
    EXPECT_EQ(v.loopBegin, 990u);
    EXPECT_EQ(v.sampleHandle, 7);
    EXPECT_EQ(v.start, 10u);
    EXPECT_EQ(v.startPending, 1);
    EXPECT_EQ(v.keyOn, 1);
    EXPECT_EQ(v.activeLoopBegin, 20u);  // the sustain loop is in force while the key is held
    EXPECT_EQ(v.activeLoopEnd, 1000u);
    EXPECT_EQ(v.active, 0) << "the start waits for the next tick boundary";

    mixer.VoicePlay(0, 7, 0, 100, 0, 5000, 0, 6000, 0);
    EXPECT_EQ(v.loopEnd, 5000u) << "without the loop flags the ends are kept as given";
    EXPECT_EQ(v.sustainEnd, 6000u);
}

TEST(MixerVoicePlayTest, CutsLengthsBeyondTheAddressableFrames) {
    TestMixer mixer;
    mixer.VoicePlay(0, 0, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, 0, SAMPLE_LOOP);
    EXPECT_EQ(mixer.Voice(0).length, kMaxSampleFrames);
    EXPECT_EQ(mixer.Voice(0).loopEnd, kMaxSampleFrames);
    // The length is cut first and the start compared with the result. Against the uncut length
    // this start would be valid, and the voice would take it instead of keeping the 0 of the call
    // before.
    mixer.VoicePlay(0, 0, kMaxSampleFrames, 0xFFFFFFFFu, 0, 0, 0, 0, 0);
    EXPECT_EQ(mixer.Voice(0).start, 0u) << "a start past the cut plays nothing";
}

// keyOff and wasBackwards set the scene; loopOn, pingPong, loopBegin and backwards are what the
// voice must hold afterwards. loopBegin counts only when loopOn is set.
struct KeyCase {
    const char* name;
    uint16_t format;
    bool keyOff;
    bool wasBackwards;
    int32_t loopOn;
    int32_t pingPong;
    uint32_t loopBegin;
    int32_t backwards;
};

void PrintTo(const KeyCase& row, std::ostream* out) {
    *out << row.name;
}

class MixerKeyTest : public testing::TestWithParam<KeyCase> {};

// Loop 10..20, sustain loop 30..40 on a 100-frame sample.
TEST_P(MixerKeyTest, PutsTheRightLoopInForce) {
    const KeyCase& c = GetParam();
    TestMixer mixer;
    mixer.VoicePlay(0, 0, 0, 100, 10, 20, 30, 40, c.format);
    const MixerVoice& v = mixer.Voice(0);
    // The direction is planted after VoicePlay and before the key goes up, so that the key-off
    // rows can tell a kept direction from a reset one.
    mixer.ChangeVoice(0, [&](MixerVoice& voice) { voice.backwards = c.wasBackwards; });
    if (c.keyOff) mixer.VoiceKeyOff(0);
    EXPECT_EQ(v.loopOn, c.loopOn);
    EXPECT_EQ(v.pingPong, c.pingPong);
    if (c.loopOn) {
        EXPECT_EQ(v.activeLoopBegin, c.loopBegin);
        // Both loops are 10 frames long, so the begin is enough to tell them apart.
        EXPECT_EQ(v.activeLoopEnd, c.loopBegin + 10);
    }
    EXPECT_EQ(v.backwards, c.backwards);
    EXPECT_EQ(v.keyOn, c.keyOff ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MixerKeyTest,
    testing::Values(
        KeyCase{"noLoop", 0, false, false, 0, 0, 0, 0},
        KeyCase{"loopOnKeyOn", SAMPLE_LOOP | SAMPLE_PINGPONG, false, false, 1, 1, 10, 0},
        KeyCase{"sustainBeforeLoop", SAMPLE_LOOP | SAMPLE_SUSTAIN | SAMPLE_SUSTAIN_PINGPONG, false, false, 1, 1,
                30, 0},
        KeyCase{"keyOffGoesToTheLoopKeepingDirection", SAMPLE_LOOP | SAMPLE_SUSTAIN | SAMPLE_SUSTAIN_PINGPONG,
                true, true, 1, 0, 10, 1},
        KeyCase{"keyOffWithoutLoopEndsLoopingForwards", SAMPLE_SUSTAIN | SAMPLE_SUSTAIN_PINGPONG, true, true, 0,
                0, 0, 0}),
    CaseName());

TEST(MixerKeyTest, RepeatedKeyOperationsChangeNothing) {
    TestMixer mixer;
    mixer.VoicePlay(0, 0, 0, 100, 10, 20, 30, 40, SAMPLE_LOOP | SAMPLE_SUSTAIN);
    const MixerVoice& v = mixer.Voice(0);
    mixer.ChangeVoice(0, [](MixerVoice& voice) { voice.backwards = 1; });
    mixer.VoiceKeyOn(0);
    EXPECT_EQ(v.backwards, 1) << "a held key is not pressed again";
    mixer.VoiceKeyOff(0);
    // 55 belongs to neither loop. A second release that acted would put the loop's 10 in its
    // place.
    mixer.ChangeVoice(0, [](MixerVoice& voice) { voice.activeLoopBegin = 55; });
    mixer.VoiceKeyOff(0);
    EXPECT_EQ(v.activeLoopBegin, 55u) << "a released key is not released again";
    // A real press after a release does act: it brings the sustain loop back and turns the voice
    // forwards.
    mixer.VoiceKeyOn(0);
    EXPECT_EQ(v.activeLoopBegin, 30u);
    EXPECT_EQ(v.backwards, 0);
}

}  // namespace
