// E and F pitch slides, G tone portamento, and the memory they share.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/effect_channel.h"

namespace {

// The pitch factors worked out from their definition, independently of the player's tables.
uint32_t Factor(double exponent, bool down) {
    const uint32_t factor = static_cast<uint32_t>(std::floor(65536.0 * std::pow(2.0, exponent) + 0.5));
    return down && factor > 65535 ? 65535 : factor;
}
uint32_t Scaled(uint32_t pitch, uint32_t factor) {
    return static_cast<uint32_t>((uint64_t{pitch} * factor + 32768) / 65536);
}
uint32_t SlidDown(uint32_t pitch, int steps) { return Scaled(pitch, Factor(-steps / 192.0, true)); }
uint32_t SlidUp(uint32_t pitch, int steps) { return Scaled(pitch, Factor(steps / 192.0, false)); }
uint32_t FineDown(uint32_t pitch, int steps) { return Scaled(pitch, Factor(-steps / 768.0, true)); }
uint32_t FineUp(uint32_t pitch, int steps) { return Scaled(pitch, Factor(steps / 768.0, false)); }

enum class Step { None, Down, Up, FineDown, FineUp };

struct PitchSlideCase {
    const char* name;
    int command;
    uint8_t parameter;
    uint8_t memoryBefore;
    Step step;
    int amount;
    std::vector<bool> slidesOnTick;  // ticks 0..5 at speed 6
};

std::ostream& operator<<(std::ostream& out, const PitchSlideCase& c) { return out << c.name; }

class PitchSlide : public testing::TestWithParam<PitchSlideCase> {};

TEST_P(PitchSlide, MovesThePitchOnTheRightTicks) {
    const PitchSlideCase& c = GetParam();
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.pitch = 100000;
    channel.pitchSlideMemory = c.memoryBefore;
    fixture.SetCell({-1, c.command, c.parameter});
    uint32_t expected = channel.pitch;
    for (uint8_t tick = 0; tick < c.slidesOnTick.size(); ++tick) {
        if (c.slidesOnTick[tick]) {
            switch (c.step) {
                case Step::Down: expected = SlidDown(expected, c.amount); break;
                case Step::Up: expected = SlidUp(expected, c.amount); break;
                case Step::FineDown: expected = FineDown(expected, c.amount); break;
                case Step::FineUp: expected = FineUp(expected, c.amount); break;
                case Step::None: break;
            }
        }
        fixture.RunTick(tick);
        EXPECT_EQ(channel.pitch, expected) << "tick " << int(tick);
    }
}

const int E = CommandLetter('E');
const int F = CommandLetter('F');
const std::vector<bool> kOtherTicks = {false, true, true, true, true, true};
const std::vector<bool> kFirstTick = {true, false, false, false, false, false};

INSTANTIATE_TEST_SUITE_P(
    Effects, PitchSlide,
    testing::Values(
        // E05: 5/16 semitone down on each tick after the first; EF5 once on tick 0; EE5 a quarter of it.
        PitchSlideCase{"E05", E, 0x05, 0, Step::Down, 5, kOtherTicks},
        PitchSlideCase{"EF5", E, 0xF5, 0, Step::Down, 5, kFirstTick},
        PitchSlideCase{"EE5", E, 0xE5, 0, Step::FineDown, 5, kFirstTick},
        PitchSlideCase{"F05", F, 0x05, 0, Step::Up, 5, kOtherTicks},
        PitchSlideCase{"FF5", F, 0xF5, 0, Step::Up, 5, kFirstTick},
        PitchSlideCase{"FEF", F, 0xEF, 0, Step::FineUp, 15, kFirstTick},
        // The coarse slide uses the whole byte: ED0 is a slide by 208 steps.
        PitchSlideCase{"ED0", E, 0xD0, 0, Step::Down, 0xD0, kOtherTicks},
        PitchSlideCase{"FFF", F, 0xFF, 0, Step::Up, 15, kFirstTick},
        // A zero parameter takes the memory, and a fine memory stays fine on the other ticks.
        PitchSlideCase{"E00 after EF3", E, 0x00, 0xF3, Step::Down, 3, kFirstTick},
        PitchSlideCase{"F00 after EE2", F, 0x00, 0xE2, Step::FineUp, 2, kFirstTick},
        PitchSlideCase{"F00 after E07", F, 0x00, 0x07, Step::Up, 7, kOtherTicks},
        // Without a memory E00 still multiplies by the down table's entry 0, 65535/65536.
        PitchSlideCase{"E00 without memory", E, 0x00, 0x00, Step::Down, 0, kOtherTicks},
        PitchSlideCase{"F00 without memory", F, 0x00, 0x00, Step::None, 0, kOtherTicks}),
    CaseName());

// Steps against the telling table values from pitch 65536: one slide gives the table entry itself.
TEST(PitchSlide, OneStepFromC5GivesTheTableEntry) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.pitch = 65536;
    fixture.RunRow({-1, E, 0x10}, 2);
    EXPECT_EQ(channel.pitch, 61858u);
    channel.pitch = 65536;
    fixture.RunRow({-1, F, 0x10}, 2);
    EXPECT_EQ(channel.pitch, 69433u);
    channel.pitch = 65536;
    fixture.RunRow({-1, E, 0xE1}, 2);
    EXPECT_EQ(channel.pitch, 65477u);
    channel.pitch = 65536;
    fixture.RunRow({-1, F, 0xE1}, 2);
    EXPECT_EQ(channel.pitch, 65595u);
}

// A slide down by 0 steps still multiplies by 65535/65536: pitches above 32768 drop.
TEST(PitchSlide, DownByZeroStepsLowersLargePitches) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.pitch = 32768;
    channel.SlidePitchDown(0);
    EXPECT_EQ(channel.pitch, 32768u);
    channel.pitch = 1000000;
    channel.SlidePitchDown(0);
    EXPECT_EQ(channel.pitch, 999985u);
}

TEST(TonePortamento, DoesNotMoveOnTickZeroAndStopsAtTheTarget) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.pitch = 65536;
    channel.portaTarget = 66000;
    fixture.SetCell({-1, CommandLetter('G'), 0x10});
    fixture.RunTick(0);
    EXPECT_EQ(channel.pitch, 65536u);
    EXPECT_EQ(channel.pitchSlideMemory, 0x10);
    fixture.RunTick(1);
    EXPECT_EQ(channel.pitch, 66000u) << "clamped instead of overshooting";
    fixture.RunTick(2);
    EXPECT_EQ(channel.pitch, 66000u);
    EXPECT_EQ(channel.portaTarget, 66000u) << "the target stays after arrival";

    channel.portaTarget = 60000;
    fixture.RunTick(1);
    EXPECT_EQ(channel.pitch, SlidDown(66000, 16));
    fixture.RunTick(2);
    EXPECT_EQ(channel.pitch, 60000u);
}

TEST(TonePortamento, WithoutATargetDoesNothing) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.pitch = 65536;
    channel.portaTarget = 0;
    fixture.RunRow({-1, CommandLetter('G'), 0x20}, 6);
    EXPECT_EQ(channel.pitch, 65536u);
    EXPECT_EQ(channel.pitchSlideMemory, 0x20);
}

// E, F, G and the volume column's portamento share one memory.
TEST(PitchSlideMemory, GAfterEUsesTheEParameter) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.pitch = 65536;
    fixture.RunRow({-1, E, 0x08}, 2);
    const uint32_t afterE = SlidDown(65536, 8);
    ASSERT_EQ(channel.pitch, afterE);
    channel.portaTarget = 200000;
    fixture.RunRow({-1, CommandLetter('G'), 0x00}, 2);
    EXPECT_EQ(channel.pitch, SlidUp(afterE, 8));
    // L slides with the same memory.
    fixture.RunRow({-1, CommandLetter('L'), 0x00}, 2);
    EXPECT_EQ(channel.pitch, SlidUp(SlidUp(afterE, 8), 8));
    // and G's own parameter becomes E's.
    fixture.RunRow({-1, CommandLetter('G'), 0x03}, 1);
    const uint32_t before = channel.pitch;
    fixture.RunRow({-1, E, 0x00}, 2);
    EXPECT_EQ(channel.pitch, SlidDown(before, 3));
}

TEST(PitchSlideMemory, VolumeColumnPortamentoSpeedIsTwiceTheDigit) {
    struct Case {
        uint8_t value;
        uint8_t memory;
    };
    // 193 (digit 0) keeps the memory; 194 gives 2 and 202 gives 18.
    const Case cases[] = {{193, 0x35}, {194, 2}, {198, 10}, {202, 18}};
    for (const Case& c : cases) {
        EffectChannel fixture;
        Channel& channel = fixture.Get();
        channel.pitchSlideMemory = 0x35;
        channel.pitch = 65536;
        channel.portaTarget = 1000000;
        fixture.RunRow({c.value, -1, 0}, 2);
        EXPECT_EQ(channel.pitchSlideMemory, c.memory) << int(c.value);
        EXPECT_EQ(channel.pitch, SlidUp(65536, c.memory)) << int(c.value);
    }
}

}  // namespace
