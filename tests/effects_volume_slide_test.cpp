// D, K and L volume slides, N channel volume slides, W global volume slides, and M and V.

#include <gtest/gtest.h>

#include <vector>

#include "support/effect_channel.h"

namespace {

struct SlideCase {
    const char* name;
    int command;
    uint8_t parameter;
    uint8_t start;
    std::vector<uint8_t> afterTicks;  // the slid value after each tick of a row at speed 6
};

std::ostream& operator<<(std::ostream& out, const SlideCase& c) { return out << c.name; }

class VolumeSlide : public testing::TestWithParam<SlideCase> {};

// D, and the D half of K and L, move the note volume.
TEST_P(VolumeSlide, MovesTheNoteVolumeTickByTick) {
    const SlideCase& c = GetParam();
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.volume = c.start;
    EXPECT_EQ(fixture.AfterEachTick({-1, c.command, c.parameter}, c.afterTicks.size(),
                                    [&] { return channel.volume; }),
              c.afterTicks);
}

const int D = CommandLetter('D');
const int K = CommandLetter('K');
const int L = CommandLetter('L');

INSTANTIATE_TEST_SUITE_P(
    Effects, VolumeSlide,
    testing::Values(
        // 0F and F0 slide by 15 on every tick, tick 0 included, and stop at the bounds.
        SlideCase{"D0F", D, 0x0F, 64, {49, 34, 19, 4, 0, 0}},
        SlideCase{"DF0", D, 0xF0, 0, {15, 30, 45, 60, 64, 64}},
        // FF is a fine slide down by 15, once.
        SlideCase{"DFF", D, 0xFF, 64, {49, 49, 49, 49, 49, 49}},
        // Both nibbles set and neither 15: nothing.
        SlideCase{"D12", D, 0x12, 32, {32, 32, 32, 32, 32, 32}},
        SlideCase{"D04", D, 0x04, 32, {32, 28, 24, 20, 16, 12}},
        SlideCase{"D40", D, 0x40, 32, {32, 36, 40, 44, 48, 52}},
        SlideCase{"DF3 fine down", D, 0xF3, 32, {29, 29, 29, 29, 29, 29}},
        SlideCase{"D3F fine up", D, 0x3F, 32, {35, 35, 35, 35, 35, 35}},
        SlideCase{"D08 stops at 0", D, 0x08, 20, {20, 12, 4, 0, 0, 0}},
        SlideCase{"D90 stops at 64", D, 0x90, 40, {40, 49, 58, 64, 64, 64}},
        SlideCase{"K04", K, 0x04, 32, {32, 28, 24, 20, 16, 12}},
        SlideCase{"LF2", L, 0xF2, 32, {30, 30, 30, 30, 30, 30}}),
    CaseName());

// D, K and L share one memory: a zero parameter reuses the last non-zero one of any of them.
TEST(VolumeSlideMemory, IsSharedByDKAndL) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.volume = 40;
    fixture.RunRow({-1, D, 0x02}, 3);
    EXPECT_EQ(channel.volume, 36);
    fixture.RunRow({-1, K, 0x00}, 3);
    EXPECT_EQ(channel.volume, 32);
    fixture.RunRow({-1, L, 0x00}, 3);
    EXPECT_EQ(channel.volume, 28);
    fixture.RunRow({-1, K, 0x10}, 3);
    EXPECT_EQ(channel.volume, 30);
    fixture.RunRow({-1, D, 0x00}, 3);
    EXPECT_EQ(channel.volume, 32);
    EXPECT_EQ(channel.volumeSlideMemory, 0x10);
}

// A parameter seen only on the ticks after the first does not reach the memory.
TEST(VolumeSlideMemory, IsWrittenOnTickZeroOnly) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.volume = 40;
    fixture.SetCell({-1, D, 0x03});
    fixture.RunTick(1);
    EXPECT_EQ(channel.volumeSlideMemory, 0);
    EXPECT_EQ(channel.volume, 40);
}

// N and W share the nibble rule, without D's tick-0 case for 0F and F0, each with its own bound.
TEST(ChannelVolumeSlide, FollowsTheNibbleRule) {
    const SlideTicksCase cases[] = {
        {0x0F, 64, {64, 49, 34, 19, 4, 0}},  // N0F raises by 0 on tick 0
        {0xF0, 10, {10, 25, 40, 55, 64, 64}},  // NF0 lowers by 0 on tick 0
        {0xF4, 30, {26, 26, 26}},
        {0x4F, 30, {34, 34, 34}},
        {0xFF, 30, {15, 15, 15}},
        {0x03, 5, {5, 2, 0, 0}},
        {0x23, 30, {30, 30, 30}},
    };
    for (const SlideTicksCase& c : cases) {
        EffectChannel fixture;
        Channel& channel = fixture.Get();
        channel.channelVolume = c.start;
        EXPECT_EQ(fixture.AfterEachTick({-1, CommandLetter('N'), c.parameter}, c.afterTicks.size(),
                                        [&] { return channel.channelVolume; }),
                  c.afterTicks)
            << "N" << std::hex << int(c.parameter);
    }
}

TEST(GlobalVolumeSlide, FollowsTheNibbleRuleUpTo128) {
    const SlideTicksCase cases[] = {
        {0x0F, 128, {128, 113, 98, 83, 68, 53}},
        {0xF0, 100, {100, 115, 128, 128}},
        {0xF4, 100, {96, 96, 96}},
        {0x4F, 126, {128, 128}},
        {0x05, 7, {7, 2, 0, 0}},
    };
    for (const SlideTicksCase& c : cases) {
        EffectChannel fixture;
        ItModule& module = fixture.Module();
        module.globalVolume = c.start;
        EXPECT_EQ(fixture.AfterEachTick({-1, CommandLetter('W'), c.parameter}, c.afterTicks.size(),
                                        [&] { return module.globalVolume; }),
                  c.afterTicks)
            << "W" << std::hex << int(c.parameter);
    }
}

// N00 and W00 reuse their own memories, which no other command touches.
TEST(NibbleSlideMemory, NAndWKeepTheirOwn) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    ItModule& module = fixture.Module();
    channel.channelVolume = 64;
    module.globalVolume = 128;
    fixture.RunRow({-1, CommandLetter('N'), 0x02}, 2);
    fixture.RunRow({-1, CommandLetter('W'), 0x03}, 2);
    fixture.RunRow({-1, CommandLetter('D'), 0x01}, 2);
    fixture.RunRow({-1, CommandLetter('N'), 0x00}, 2);
    fixture.RunRow({-1, CommandLetter('W'), 0x00}, 2);
    EXPECT_EQ(channel.channelVolume, 60);
    EXPECT_EQ(module.globalVolume, 122);
}

// M and V set a value within their range, ignore a larger one, and act on tick 0 only.
TEST(SetVolumes, MAndVIgnoreValuesAboveTheirRange) {
    struct Case {
        int command;
        uint8_t parameter;
        uint8_t expected;
    };
    const Case cases[] = {
        {CommandLetter('M'), 0, 0},   {CommandLetter('M'), 64, 64},  {CommandLetter('M'), 65, 50},
        {CommandLetter('M'), 255, 50}, {CommandLetter('V'), 0, 0},   {CommandLetter('V'), 128, 128},
        {CommandLetter('V'), 129, 50}, {CommandLetter('V'), 200, 50},
    };
    for (const Case& c : cases) {
        EffectChannel fixture;
        uint8_t& value =
            c.command == CommandLetter('M') ? fixture.Get().channelVolume : fixture.Module().globalVolume;
        value = 50;
        fixture.SetCell({-1, c.command, c.parameter});
        fixture.RunTick(1);
        EXPECT_EQ(value, 50) << "other ticks leave it";
        fixture.RunTick(0);
        EXPECT_EQ(value, c.expected) << c.command << " " << int(c.parameter);
    }
}

}  // namespace
