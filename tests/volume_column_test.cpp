// The volume column's volume and pitch slides, with their two memories.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/effect_channel.h"

namespace {

struct VolumeColumnCase {
    const char* name;
    uint8_t value;
    uint8_t memoryBefore;
    uint8_t start;
    std::vector<uint8_t> afterTicks;  // ticks 0..3 of a row
    uint8_t memoryAfter;
};

std::ostream& operator<<(std::ostream& out, const VolumeColumnCase& c) { return out << c.name; }

class VolumeColumnVolume : public testing::TestWithParam<VolumeColumnCase> {};

TEST_P(VolumeColumnVolume, SlidesTheNoteVolume) {
    const VolumeColumnCase& c = GetParam();
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.volume = c.start;
    channel.volumeColumnVolumeMemory = c.memoryBefore;
    EXPECT_EQ(fixture.AfterEachTick({c.value, -1, 0}, c.afterTicks.size(), [&] { return channel.volume; }),
              c.afterTicks);
    EXPECT_EQ(channel.volumeColumnVolumeMemory, c.memoryAfter);
    EXPECT_EQ(channel.volumeColumnPitchMemory, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Effects, VolumeColumnVolume,
    testing::Values(
        // fine slides: tick 0 only
        VolumeColumnCase{"fine up 4", 69, 0, 30, {34, 34, 34, 34}, 4},
        VolumeColumnCase{"fine up 9 stops at 64", 74, 0, 60, {64, 64}, 9},
        VolumeColumnCase{"fine down 3", 78, 0, 30, {27, 27, 27}, 3},
        VolumeColumnCase{"fine down 9 stops at 0", 84, 0, 5, {0, 0}, 9},
        // slides: the ticks after the first
        VolumeColumnCase{"slide up 5", 90, 0, 30, {30, 35, 40, 45}, 5},
        VolumeColumnCase{"slide down 2", 97, 0, 5, {5, 3, 1, 0}, 2},
        // digit 0 takes the memory, which all four share
        VolumeColumnCase{"fine up 0 after 6", 65, 6, 30, {36, 36}, 6},
        VolumeColumnCase{"fine down 0 after 6", 75, 6, 30, {24, 24}, 6},
        VolumeColumnCase{"slide up 0 after 6", 85, 6, 30, {30, 36, 42}, 6},
        VolumeColumnCase{"slide down 0 after 6", 95, 6, 30, {30, 24, 18}, 6},
        VolumeColumnCase{"slide down 0 without memory", 95, 0, 30, {30, 30, 30}, 0}),
    CaseName());

uint32_t Moved(uint32_t pitch, int steps) {
    double factor = std::floor(65536.0 * std::pow(2.0, steps / 192.0) + 0.5);
    if (steps < 0) factor = std::min(factor, 65535.0);
    return static_cast<uint32_t>((uint64_t{pitch} * static_cast<uint64_t>(factor) + 32768) / 65536);
}

// 105..114 slide down and 115..124 up by 4 x digit steps on the ticks after the first.
TEST(VolumeColumnPitch, SlidesByFourTimesTheDigit) {
    struct Case {
        uint8_t value;
        uint8_t memoryBefore;
        int stepsPerTick;
        uint8_t memoryAfter;
    };
    const Case cases[] = {
        {109, 0, -16, 4}, {114, 0, -36, 9}, {116, 0, 4, 1}, {124, 0, 36, 9},
        {105, 3, -12, 3}, {115, 3, 12, 3},  {115, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EffectChannel fixture;
        Channel& channel = fixture.Get();
        channel.pitch = 100000;
        channel.volumeColumnPitchMemory = c.memoryBefore;
        fixture.SetCell({c.value, -1, 0});
        fixture.RunTick(0);
        EXPECT_EQ(channel.pitch, 100000u) << int(c.value) << ": tick 0 does not slide";
        uint32_t expected = 100000;
        for (uint8_t tick = 1; tick < 4; ++tick) {
            fixture.RunTick(tick);
            // slide up by 0 steps is 65536/65536; the down table is never reached with 0 here
            expected = Moved(expected, c.stepsPerTick);
            EXPECT_EQ(channel.pitch, expected) << int(c.value) << " tick " << int(tick);
        }
        EXPECT_EQ(channel.volumeColumnPitchMemory, c.memoryAfter) << int(c.value);
        EXPECT_EQ(channel.volumeColumnVolumeMemory, 0) << int(c.value);
        EXPECT_EQ(channel.pitchSlideMemory, 0) << int(c.value) << ": E/F/G memory untouched";
    }
}

// The volume column's effects run before the command: a fine volume up and D in the same cell.
TEST(VolumeColumnOrder, RunsBeforeTheCommand) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.volume = 60;
    // fine up 9 clamps to 64 first, then DF2 lowers: 62. The other order would give 64.
    fixture.RunRow({74, CommandLetter('D'), 0xF2}, 1);
    EXPECT_EQ(channel.volume, 62);
}

}  // namespace
