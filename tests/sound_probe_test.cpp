// The probes of the sound, with the figures the best sound must reach as bounds: the distortion and
// noise of a held sine at every probe note, and the steps of cuts, silences, replaced notes and
// note-offs at the wave's peak.

#include <gtest/gtest.h>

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

}  // namespace
