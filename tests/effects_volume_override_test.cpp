// I tremor, R tremolo, S4x and Q retrigger: the effects that change the volume a voice hears.

#include <gtest/gtest.h>

#include <vector>

#include "support/effect_channel.h"

namespace {

// The tremor count only advances on ticks that carry I and runs across rows.
TEST(Tremor, SoundsForOnTicksAndIsSilentForOffTicks) {
    struct Case {
        uint8_t parameter;
        std::vector<bool> heard;
    };
    const Case cases[] = {
        // I00 without memory: on = off = 1.
        {0x00, {true, false, true, false, true, false, true, false}},
        {0x23, {true, true, false, false, false, true, true, false}},
        {0x10, {true, false, true, false}},
        {0x02, {true, false, false, true, false, false}},
    };
    for (const Case& c : cases) {
        EffectChannel fixture;
        Channel& channel = fixture.Get();
        channel.volume = 50;
        fixture.SetCell({-1, CommandLetter('I'), c.parameter});
        for (size_t i = 0; i < c.heard.size(); ++i) {
            // rows of speed 3: the count goes on across rows
            fixture.RunTick(static_cast<uint8_t>(i % 3));
            ASSERT_TRUE(channel.volumeOverridden);
            EXPECT_EQ(channel.volumeOverride, c.heard[i] ? 50 : 0)
                << "I" << std::hex << int(c.parameter) << " tick " << std::dec << i;
        }
        EXPECT_EQ(channel.volume, 50);
    }
}

TEST(Tremor, ZeroParameterUsesTheMemory) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.volume = 40;
    fixture.RunRow({-1, CommandLetter('I'), 0x31}, 1);
    EXPECT_EQ(channel.tremorMemory, 0x31);
    fixture.SetCell({-1, CommandLetter('I'), 0x00});
    const bool heard[] = {true, true, false, true};  // count 1, 2, 3, 0 of on 3 off 1
    for (bool h : heard) {
        fixture.RunTick(0);
        EXPECT_EQ(channel.volumeOverride, h ? 40 : 0);
    }
}

// R: volume + (depth x wave) >> 5, clamped to 0..64, from tick 0.
TEST(Tremolo, OffsetsTheVolumeAndClamps) {
    struct Case {
        uint8_t waveform;
        uint8_t position;
        uint8_t parameter;
        uint8_t volume;
        uint8_t expected;
    };
    const Case cases[] = {
        {2, 0, 0x08, 30, 46},    // square 64: +16
        {2, 0, 0x08, 60, 64},    // clamped above
        {0, 192, 0x08, 10, 0},   // sine -64: -16, clamped below
        {0, 192, 0x04, 20, 12},  // -8
        {1, 129, 0x01, 20, 19},  // ramp -1: (1 x -1) >> 5 = -1
        {1, 126, 0x01, 20, 20},  // ramp 1: 0
    };
    for (const Case& c : cases) {
        EffectChannel fixture;
        Channel& channel = fixture.Get();
        channel.volume = c.volume;
        channel.tremoloWaveform = c.waveform;
        channel.tremoloPosition = c.position;
        fixture.RunRow({-1, CommandLetter('R'), c.parameter}, 1);
        ASSERT_TRUE(channel.volumeOverridden);
        EXPECT_EQ(channel.volumeOverride, c.expected) << int(c.waveform) << "/" << int(c.position);
        EXPECT_EQ(channel.volume, c.volume);
    }
}

TEST(Tremolo, SpeedStepsThePositionAndS4ChoosesTheWaveform) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    fixture.RunRow({-1, CommandLetter('S'), 0x41}, 1);
    EXPECT_EQ(channel.tremoloWaveform, 1);
    fixture.RunRow({-1, CommandLetter('S'), 0x47}, 1);
    EXPECT_EQ(channel.tremoloWaveform, 1);
    channel.volume = 32;
    fixture.RunRow({-1, CommandLetter('R'), 0x84}, 3);
    EXPECT_EQ(channel.tremoloSpeed, 8);
    EXPECT_EQ(channel.tremoloDepth, 4);
    EXPECT_EQ(channel.tremoloPosition, 96);
    // the last tick used position 64: ramp 32, (4 x 32) >> 5 = 4
    EXPECT_EQ(channel.volumeOverride, 36);
    // R00 keeps both
    fixture.RunRow({-1, CommandLetter('R'), 0x00}, 1);
    EXPECT_EQ(channel.tremoloSpeed, 8);
    EXPECT_EQ(channel.tremoloDepth, 4);
}

struct RetriggerVolumeCase {
    uint8_t change;
    uint8_t before;
    uint8_t after;
};

// Every volume change of Q, with the clamps.
TEST(Retrigger, ChangesTheVolumeByTheHighNibble) {
    const RetriggerVolumeCase cases[] = {
        {0, 40, 40},  {1, 40, 39},  {2, 40, 38},  {3, 40, 36},  {4, 40, 32},  {5, 40, 24}, {5, 10, 0},
        {6, 64, 42},  {7, 41, 20},  {8, 40, 40},  {9, 40, 41},  {10, 40, 42}, {11, 40, 44},
        {12, 40, 48}, {13, 40, 56}, {13, 60, 64}, {14, 42, 63}, {14, 50, 64}, {15, 40, 64}, {15, 20, 40},
    };
    for (const RetriggerVolumeCase& c : cases) {
        EffectChannel fixture;
        Channel& channel = fixture.Get();
        channel.volume = c.before;
        // interval 0: restarts on the first tick
        fixture.RunRow({-1, CommandLetter('Q'), static_cast<uint8_t>(c.change << 4)}, 1);
        EXPECT_TRUE(channel.trigger);
        EXPECT_TRUE(channel.retriggered);
        EXPECT_EQ(channel.volume, c.after) << "change " << int(c.change) << " from " << int(c.before);
    }
}

// Interval 3: a restart on every third tick that carries Q, counted across rows.
TEST(Retrigger, IntervalCountsAcrossRows) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    channel.retriggerCounter = 0;  // as an instrument in the cell leaves it
    fixture.SetCell({-1, CommandLetter('Q'), 0x03});
    std::vector<int> restarts;
    for (int t = 0; t < 12; ++t) {
        channel.trigger = 0;
        fixture.RunTick(static_cast<uint8_t>(t % 4));  // rows of speed 4
        if (channel.retriggered) restarts.push_back(t);
        if (t == 0) fixture.SetCell({-1, CommandLetter('Q'), 0x00});
    }
    EXPECT_EQ(restarts, (std::vector<int>{3, 6, 9}));
    EXPECT_EQ(channel.retriggerMemory, 0x03);
}

}  // namespace
