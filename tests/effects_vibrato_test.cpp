// H and U vibrato, K, the volume column's vibrato, J arpeggio and the S3x waveform choice.

#include <gtest/gtest.h>

#include <cmath>

#include "support/effect_channel.h"

namespace {

uint32_t SlideFactor(int steps) {
    const uint32_t factor = static_cast<uint32_t>(std::floor(65536.0 * std::pow(2.0, steps / 192.0) + 0.5));
    return steps < 0 && factor > 65535 ? 65535 : factor;
}
// The pitch moved by a number of 1/16 semitone steps, as the player rounds it.
uint32_t Moved(uint32_t pitch, int steps) {
    if (steps == 0) return pitch;
    return static_cast<uint32_t>((uint64_t{pitch} * SlideFactor(steps) + 32768) / 65536);
}

constexpr uint8_t kRampDown = 1;  // waveform 1 starts at 64
constexpr uint32_t kPitch = 100000;

class VibratoTest : public testing::Test {
protected:
    VibratoTest() : channel(fixture.Get()) { channel.pitch = kPitch; }
    EffectChannel fixture;
    Channel& channel;
};

// Vibrato acts on tick 0 already and only through the override; the position steps by 4 x speed.
TEST_F(VibratoTest, HActsOnTickZeroThroughTheOverride) {
    channel.vibratoWaveform = kRampDown;
    fixture.SetCell({-1, CommandLetter('H'), 0x4F});
    fixture.RunTick(0);
    EXPECT_EQ(channel.vibratoSpeed, 4);
    EXPECT_EQ(channel.vibratoDepth, 60);
    ASSERT_TRUE(channel.pitchOverridden);
    EXPECT_EQ(channel.pitchOverride, Moved(kPitch, 15));  // (60 x 64) >> 8
    EXPECT_EQ(channel.pitch, kPitch);
    EXPECT_EQ(channel.vibratoPosition, 16);
    fixture.RunTick(1);
    // ramp entry 16 is 56: (60 x 56) >> 8 = 13
    EXPECT_EQ(channel.pitchOverride, Moved(kPitch, 13));
    EXPECT_EQ(channel.vibratoPosition, 32);
}

// U keeps the digit as the depth: a quarter of H's at the same digit.
TEST_F(VibratoTest, UHasAQuarterOfTheDepthOfH) {
    channel.vibratoWaveform = kRampDown;
    fixture.RunRow({-1, CommandLetter('U'), 0x0F}, 1);
    EXPECT_EQ(channel.vibratoDepth, 15);
    EXPECT_EQ(channel.pitchOverride, Moved(kPitch, 3));  // (15 x 64) >> 8
    channel.vibratoPosition = 0;
    fixture.RunRow({-1, CommandLetter('H'), 0x0F}, 1);
    EXPECT_EQ(channel.pitchOverride, Moved(kPitch, 15));
}

// The product is shifted arithmetically: small negative values round down to one step.
TEST_F(VibratoTest, NegativeWaveValuesRoundTowardMinusInfinity) {
    channel.vibratoWaveform = kRampDown;
    channel.vibratoDepth = 4;
    channel.vibratoPosition = 129;  // ramp entry -1
    fixture.RunRow({-1, CommandLetter('H'), 0x00}, 1);
    EXPECT_EQ(channel.pitchOverride, Moved(kPitch, -1));
    channel.vibratoPosition = 126;  // ramp entry 1
    fixture.RunRow({-1, CommandLetter('H'), 0x00}, 1);
    EXPECT_EQ(channel.pitchOverride, kPitch);
    // sine entry 192 is -64: the full depth down
    channel.vibratoWaveform = 0;
    channel.vibratoDepth = 60;
    channel.vibratoPosition = 192;
    fixture.RunRow({-1, CommandLetter('H'), 0x00}, 1);
    EXPECT_EQ(channel.pitchOverride, Moved(kPitch, -15));
}

// Waveform 3 draws a new value from the module's generator on every tick.
TEST_F(VibratoTest, RandomWaveformDrawsEveryTick) {
    channel.vibratoWaveform = 3;
    channel.vibratoDepth = 60;
    RandomGenerator expected = fixture.Module().random;
    fixture.SetCell({-1, CommandLetter('H'), 0x00});
    for (uint8_t tick = 0; tick < 4; ++tick) {
        fixture.RunTick(tick);
        const int32_t wave = static_cast<int32_t>(expected.Next() & 127) - 64;
        EXPECT_EQ(channel.pitchOverride, Moved(kPitch, (60 * wave) >> 8)) << int(tick);
    }
}

// S3x chooses the vibrato waveform on tick 0; x of 4 and above is ignored.
TEST_F(VibratoTest, S3ChoosesTheWaveform) {
    fixture.RunRow({-1, CommandLetter('S'), 0x32}, 1);
    EXPECT_EQ(channel.vibratoWaveform, 2);
    fixture.RunRow({-1, CommandLetter('S'), 0x34}, 1);
    EXPECT_EQ(channel.vibratoWaveform, 2);
    fixture.SetCell({-1, CommandLetter('S'), 0x31});
    fixture.RunTick(1);
    EXPECT_EQ(channel.vibratoWaveform, 2) << "only on tick 0";
    // square: 64 on the first half, 0 (not -64) on the second
    channel.vibratoDepth = 60;
    channel.vibratoPosition = 200;
    fixture.RunRow({-1, CommandLetter('H'), 0x00}, 1);
    EXPECT_EQ(channel.pitchOverride, kPitch);
}

// K vibrates with the speed and depth in force; its parameter is a volume slide.
TEST_F(VibratoTest, KKeepsSpeedAndDepth) {
    channel.vibratoWaveform = kRampDown;
    channel.vibratoSpeed = 2;
    channel.vibratoDepth = 32;
    channel.volume = 30;
    fixture.RunRow({-1, CommandLetter('K'), 0x0F}, 1);
    EXPECT_EQ(channel.vibratoSpeed, 2);
    EXPECT_EQ(channel.vibratoDepth, 32);
    EXPECT_EQ(channel.pitchOverride, Moved(kPitch, 8));  // (32 x 64) >> 8
    EXPECT_EQ(channel.vibratoPosition, 8);
    EXPECT_EQ(channel.volume, 15);
}

// The volume column's vibrato sets only the depth (4 x digit); digit 0 keeps it.
TEST_F(VibratoTest, VolumeColumnVibratoSetsTheDepthOnly) {
    channel.vibratoWaveform = kRampDown;
    channel.vibratoSpeed = 3;
    fixture.RunRow({212, -1, 0}, 2);  // digit 9
    EXPECT_EQ(channel.vibratoDepth, 36);
    EXPECT_EQ(channel.vibratoSpeed, 3);
    EXPECT_EQ(channel.vibratoPosition, 24);
    // ramp entry 12 is 58: (36 x 58) >> 8 = 8
    EXPECT_EQ(channel.pitchOverride, Moved(kPitch, 8));
    fixture.RunRow({203, -1, 0}, 1);
    EXPECT_EQ(channel.vibratoDepth, 36);
}

// J037 at speed 6: base, +3, +7, base, +3, +7 semitones.
TEST(Arpeggio, CyclesThroughTheNibblesEveryThreeTicks) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.pitch = kPitch;
    fixture.SetCell({-1, CommandLetter('J'), 0x37});
    const int semitones[] = {0, 3, 7, 0, 3, 7};
    for (uint8_t tick = 0; tick < 6; ++tick) {
        fixture.RunTick(tick);
        if (semitones[tick] == 0) {
            EXPECT_FALSE(channel.pitchOverridden) << int(tick);
        } else {
            ASSERT_TRUE(channel.pitchOverridden) << int(tick);
            EXPECT_EQ(channel.pitchOverride, Moved(kPitch, 16 * semitones[tick])) << int(tick);
        }
        EXPECT_EQ(channel.pitch, kPitch);
    }
    // J00 plays the remembered chord; the largest, JFF, is 15 semitones.
    fixture.RunRow({-1, CommandLetter('J'), 0x00}, 2);
    EXPECT_EQ(channel.pitchOverride, Moved(kPitch, 48));
    fixture.RunRow({-1, CommandLetter('J'), 0xFF}, 3);
    EXPECT_EQ(channel.pitchOverride, Moved(kPitch, 240));
}

}  // namespace
