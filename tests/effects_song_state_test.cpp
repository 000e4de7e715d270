// A, B, C, T and O: the commands that reach the sequencer or the next voice start.

#include <gtest/gtest.h>

#include <vector>

#include "support/effect_channel.h"

namespace {

TEST(SetSpeed, ActsOnTickZeroAndIgnoresZero) {
    EffectChannel fixture;
    ItModule& module = fixture.Module();
    module.speed = 6;
    fixture.SetCell({-1, CommandLetter('A'), 3});
    fixture.RunTick(1);
    EXPECT_EQ(module.speed, 6);
    fixture.RunTick(0);
    EXPECT_EQ(module.speed, 3);
    fixture.RunRow({-1, CommandLetter('A'), 0}, 1);
    EXPECT_EQ(module.speed, 3);
    fixture.RunRow({-1, CommandLetter('A'), 255}, 1);
    EXPECT_EQ(module.speed, 255);
}

// B and C store their targets plus one; P is the row number itself.
TEST(JumpAndBreak, StoreTheTargetPlusOneOnTickZero) {
    EffectChannel fixture;
    ItModule& module = fixture.Module();
    fixture.SetCell({-1, CommandLetter('B'), 7});
    fixture.RunTick(1);
    EXPECT_EQ(module.jumpOrder, 0);
    fixture.RunTick(0);
    EXPECT_EQ(module.jumpOrder, 8);
    fixture.RunRow({-1, CommandLetter('C'), 0x10}, 2);
    EXPECT_EQ(module.breakRow, 17);
    fixture.RunRow({-1, CommandLetter('B'), 255}, 1);
    EXPECT_EQ(module.jumpOrder, 256);
    fixture.RunRow({-1, CommandLetter('C'), 255}, 1);
    EXPECT_EQ(module.breakRow, 256);
}

struct TempoCase {
    const char* name;
    uint8_t parameter;
    uint8_t memoryBefore;
    uint8_t tempoBefore;
    std::vector<uint8_t> afterTicks;
};

TEST(Tempo, SetsOnTickZeroAndSlidesWithinItsBounds) {
    const TempoCase cases[] = {
        {"T80 sets", 0x80, 0, 125, {128, 128, 128}},
        {"T20 sets 32", 0x20, 0, 125, {32, 32}},
        {"T05 slides down", 0x05, 0, 50, {50, 45, 40, 35, 32, 32}},
        {"T1F slides up", 0x1F, 0, 220, {220, 235, 250, 255, 255}},
        {"T10 leaves it", 0x10, 0, 100, {100, 100}},
        {"T00 repeats a slide", 0x00, 0x13, 100, {100, 103, 106}},
        {"T00 sets again", 0x00, 0x90, 100, {144, 144}},
        {"T00 without memory", 0x00, 0, 100, {100, 100, 100}},
        {"T01 at 33", 0x01, 0, 33, {33, 32, 32}},
        {"T11 at 254", 0x11, 0, 254, {254, 255, 255}},
    };
    for (const TempoCase& c : cases) {
        EffectChannel fixture;
        fixture.Module().tempo = c.tempoBefore;
        fixture.Get().tempoMemory = c.memoryBefore;
        EXPECT_EQ(fixture.AfterEachTick({-1, CommandLetter('T'), c.parameter}, c.afterTicks.size(),
                                        [&] { return fixture.Module().tempo; }),
                  c.afterTicks)
            << c.name;
    }
}

// O: the offset is P x 256, remembered; the flag is raised on every tick of the row.
TEST(SampleOffset, IsRememberedAndFlaggedOnEveryTick) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    fixture.SetCell({-1, CommandLetter('O'), 0x12});
    for (uint8_t tick = 0; tick < 3; ++tick) {
        fixture.RunTick(tick);
        EXPECT_TRUE(channel.offsetGiven) << int(tick);
    }
    EXPECT_EQ(channel.sampleOffset, 0x1200u);
    fixture.RunRow({-1, CommandLetter('O'), 0xFF}, 1);
    EXPECT_EQ(channel.sampleOffset, 0xFF00u);
    fixture.RunRow({-1, CommandLetter('O'), 0x00}, 1);
    EXPECT_EQ(channel.sampleOffset, 0xFF00u);
    EXPECT_TRUE(channel.offsetGiven);
}

}  // namespace
