// The probes of the sound, with the figures the best sound must reach as bounds: the distortion and
// noise of a held sine at every probe note, and the steps of cuts, silences, replaced notes and
// note-offs at the wave's peak.

#include <gtest/gtest.h>

#include <cmath>

#include "support/case_name.h"
#include "support/sound_probe.h"

namespace {

constexpr double kMostThdPlusNoise16Db = -78;
constexpr double kMostThdPlusNoiseFloatDb = -90;
constexpr double kMostClickRatio = 1.2;

TEST(SoundProbeTest, TheBestSoundHoldsEveryNotePure) {
    for (const ProbeNote& note : ProbeNotes()) {
        SCOPED_TRACE(note.name);
        const ProbeRender sixteen = RenderSineProbe(note.note, Sound::Best(), false);
        const ProbeRender floats = RenderSineProbe(note.note, Sound::Best(), true);
        ASSERT_GT(sixteen.cyclesPerFrame, 0) << "no voice sounds";
        EXPECT_LE(ThdPlusNoiseDb(sixteen.left, sixteen.cyclesPerFrame), kMostThdPlusNoise16Db);
        EXPECT_LE(ThdPlusNoiseDb(floats.left, floats.cyclesPerFrame), kMostThdPlusNoiseFloatDb);
    }
}

// The measure sees what the plain sound does to a note between its stored frames.
TEST(SoundProbeTest, ThePlainSoundIsRoughBetweenFrames) {
    const ProbeRender plain = RenderSineProbe(61, Sound{}, false);
    EXPECT_GT(ThdPlusNoiseDb(plain.left, plain.cyclesPerFrame), -40);
}

TEST(SoundProbeTest, RampsLeaveNoClick) {
    EXPECT_LE(ClickProbeRatio(Sound::Best()), kMostClickRatio);
    EXPECT_GT(ClickProbeRatio(Sound{}), 8) << "the probe steps the plain sound";
}

struct PitchCase {
    const char* name;
    int note;  // 60 is C-5
    uint32_t c5Speed;
};

void PrintTo(const PitchCase& c, std::ostream* out) { *out << c.name; }

class LowNotePitchTest : public testing::TestWithParam<PitchCase> {};

// Low notes step by small parts of a frame: in the best sound their steps are kept with 32 bits of
// fraction, and every one sounds within half a cent of its pitch, where a step cut to 1/2048 of a frame
// plays a C-0 27 cents flat.
TEST_P(LowNotePitchTest, IsWithinHalfACent) {
    const PitchCase& c = GetParam();
    const std::vector<double> left = RenderLeft(SineProbeSong(c.note, c.c5Speed), Sound::Best(), true, 56000);
    const double measured = MeasuredCyclesPerFrame(std::vector<double>(left.begin() + 2000, left.end()));
    const double ideal = c.c5Speed * std::pow(2.0, (c.note - 60) / 12.0) / 44100 / kProbeCycleFrames;
    ASSERT_GT(measured, 0) << "no sine";
    EXPECT_NEAR(1200 * std::log2(measured / ideal), 0, 0.5) << "cents";
}

INSTANTIATE_TEST_SUITE_P(Notes, LowNotePitchTest,
                         testing::Values(PitchCase{"C0Of44100Hz", 0, 44100}, PitchCase{"C1Of44100Hz", 12, 44100},
                                         PitchCase{"A1Of8363Hz", 21, 8363}, PitchCase{"C5Of8363Hz", 60, 8363}),
                         CaseName());

}  // namespace
