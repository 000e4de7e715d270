// X, S8x and P: the pan commands, which move the note's pan and the channel's together.

#include <gtest/gtest.h>

#include <vector>

#include "support/effect_channel.h"

namespace {

TEST(SetPan, XMapsTheByteOntoZeroTo64) {
    struct Case {
        uint8_t parameter;
        uint8_t pan;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {128, 32}, {254, 64}, {255, 64}};
    for (const Case& c : cases) {
        EffectChannel fixture;
        fixture.RunRow({-1, CommandLetter('X'), c.parameter}, 1);
        EXPECT_EQ(fixture.Get().pan, c.pan) << int(c.parameter);
        EXPECT_EQ(fixture.Get().channelPan, c.pan) << int(c.parameter);
    }
}

TEST(SetPan, S8IsFourTimesTheDigit) {
    struct Case {
        uint8_t parameter;
        uint8_t pan;
    };
    const Case cases[] = {{0x80, 0}, {0x83, 12}, {0x88, 32}, {0x8F, 60}};
    for (const Case& c : cases) {
        EffectChannel fixture;
        fixture.RunRow({-1, CommandLetter('S'), c.parameter}, 1);
        EXPECT_EQ(fixture.Get().pan, c.pan) << std::hex << int(c.parameter);
        EXPECT_EQ(fixture.Get().channelPan, c.pan) << std::hex << int(c.parameter);
    }
}

TEST(SetPan, ActsOnTickZeroOnly) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.pan = channel.channelPan = 20;
    fixture.SetCell({-1, CommandLetter('X'), 255});
    fixture.RunTick(1);
    fixture.SetCell({-1, CommandLetter('S'), 0x8F});
    fixture.RunTick(2);
    EXPECT_EQ(channel.pan, 20);
    EXPECT_EQ(channel.channelPan, 20);
}

// P: FX right and XF left once on tick 0, 0X right and X0 left on the other ticks, within 0..64;
// the channel pan follows in every case.
TEST(PanSlide, FollowsTheNibbleRuleAndCarriesTheChannelPan) {
    const SlideTicksCase cases[] = {
        {0xF4, 30, {34, 34, 34}}, {0x4F, 30, {26, 26, 26}}, {0x03, 58, {58, 61, 64, 64}},
        {0x30, 5, {5, 2, 0, 0}},  {0x0F, 30, {30, 45, 60, 64}}, {0xF0, 30, {30, 15, 0}},
        {0x23, 30, {30, 30}},
    };
    for (const SlideTicksCase& c : cases) {
        EffectChannel fixture;
        Channel& channel = fixture.Get();
        channel.pan = c.start;
        channel.channelPan = 50;
        std::vector<uint8_t> channelPans;
        const std::vector<uint8_t> pans =
            fixture.AfterEachTick({-1, CommandLetter('P'), c.parameter}, c.afterTicks.size(), [&] {
                channelPans.push_back(channel.channelPan);
                return channel.pan;
            });
        EXPECT_EQ(pans, c.afterTicks) << "P" << std::hex << int(c.parameter);
        EXPECT_EQ(channelPans, pans) << "P" << std::hex << int(c.parameter);
    }
}

TEST(PanSlide, ZeroParameterUsesItsMemory) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.pan = 32;
    fixture.RunRow({-1, CommandLetter('P'), 0x02}, 2);
    fixture.RunRow({-1, CommandLetter('D'), 0x05}, 2);
    fixture.RunRow({-1, CommandLetter('P'), 0x00}, 2);
    EXPECT_EQ(channel.pan, 36);
}

}  // namespace
