// I tremor, R tremolo, S4x and Q retrigger: the effects that change the volume a voice hears, read off
// the volume the driver is sent. Tremor and tremolo override the note volume for one tick, so a row
// without them plays the note volume itself again.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/effect_song.h"

namespace {

const int I = CommandLetter('I');
const int Q = CommandLetter('Q');
const int R = CommandLetter('R');
const int S = CommandLetter('S');

// The tremor count only advances on ticks that carry I and runs across rows (three of speed 3 here);
// the row after them plays the note volume again.
TEST(Tremor, SoundsForOnTicksAndIsSilentForOffTicks) {
    struct Case {
        uint8_t parameter;
        std::vector<bool> heard;  // on each of the nine ticks
    };
    const Case cases[] = {
        // I00 without memory: on = off = 1.
        {0x00, {true, false, true, false, true, false, true, false, true}},
        {0x23, {true, true, false, false, false, true, true, false, false}},
        {0x10, {true, false, true, false, true, false, true, false, true}},
        {0x02, {true, false, false, true, false, false, true, false, false}},
    };
    for (const Case& c : cases) {
        ItSong song = EffectSong(3);
        song.patterns[0].cells = {NoteWithEffect(50, I, c.parameter), EffectOnRow(1, -1, I, c.parameter),
                                  EffectOnRow(2, -1, I, c.parameter)};
        std::vector<int> expected;
        for (bool heard : c.heard) expected.push_back(heard ? 50 : 0);
        expected.push_back(50);
        EXPECT_EQ(Volumes(SentEachTick(song, int(expected.size()))), SentVolumes(expected))
            << "I" << std::hex << int(c.parameter);
    }
}

// I31 then I00 at speed 1: the memory's on 3 off 1 goes on counting, 1, 2, 3, 0.
TEST(Tremor, ZeroParameterUsesTheMemory) {
    ItSong song = EffectSong(1);
    song.patterns[0].cells = {NoteWithEffect(40, I, 0x31)};
    for (int row = 1; row <= 4; ++row) song.patterns[0].cells.push_back(EffectOnRow(row, -1, I, 0x00));
    EXPECT_EQ(Volumes(SentEachTick(song, 5)), SentVolumes({40, 40, 40, 0, 40}));
}

// R: volume + (depth x wave) >> 5, clamped to 0..64, from tick 0. The waveform comes from S4x on the
// note's row; the position steps by 4 x speed from 0, the lookup taking the position before the step.
TEST(Tremolo, OffsetsTheVolumeAndClamps) {
    struct Case {
        uint8_t waveform;
        uint8_t parameter;
        int tick;  // of the R row, read at position 4 x speed x tick
        int volume;
        int expected;
    };
    const Case cases[] = {
        {2, 0x08, 0, 30, 46},  // square 64: +16
        {2, 0x08, 0, 60, 64},  // clamped above (the voice update holds more to 64 as well; the override
                               // itself is held within 0..64 by effects_every_parameter_test)
        {0, 0xC8, 4, 10, 0},   // sine at 192, -64: -16, clamped below
        {0, 0xC4, 4, 20, 12},  // -8
        {1, 0xB1, 3, 20, 19},  // ramp at 132, -2: (1 x -2) >> 5 = -1
        {1, 0xA1, 3, 20, 20},  // ramp at 120, 4: 0
    };
    constexpr uint8_t kSpeed = 5;
    for (const Case& c : cases) {
        ItSong song = EffectSong(kSpeed);
        song.patterns[0].cells = {NoteWithEffect(c.volume, S, 0x40 | c.waveform), EffectOnRow(1, -1, R, c.parameter)};
        const std::vector<SentToVoice> sent = SentDuringRow(song, 1, kSpeed + 1);
        EXPECT_EQ(sent[size_t(c.tick)].volume, SentVolume(c.expected))
            << int(c.waveform) << "/" << std::hex << int(c.parameter);
        EXPECT_EQ(sent.back().volume, SentVolume(c.volume)) << "the note volume stays";
    }
}

// S41 chooses the ramp and S47 is ignored. R84 (speed 8, depth 4) reads ramp entries 0, 32, 64
// (64, 48, 32); R00 keeps speed and depth and goes on at 96, 128, 160 (16, 0, -16).
TEST(Tremolo, SpeedStepsThePositionAndS4ChoosesTheWaveform) {
    ItSong song = EffectSong(3);
    song.patterns[0].cells = {NoteWithEffect(32, S, 0x41), EffectOnRow(1, -1, S, 0x47),
                              EffectOnRow(2, -1, R, 0x84), EffectOnRow(3, -1, R, 0x00)};
    EXPECT_EQ(Volumes(SentDuringRow(song, 2, 6)), SentVolumes({40, 38, 36, 34, 32, 30}));
}

struct RetriggerVolumeCase {
    uint8_t change;
    int before;
    int after;
};

// Every volume change of Q, with the clamps. Interval 0 restarts the note on the row's first tick,
// here the row after the note's. A fine slide down by 1 on the row after that shows the volume Q left
// even where the voice update would hold a larger one to 64 again.
TEST(Retrigger, ChangesTheVolumeByTheHighNibble) {
    const RetriggerVolumeCase cases[] = {
        {0, 40, 40},  {1, 40, 39},  {2, 40, 38},  {3, 40, 36},  {4, 40, 32},  {5, 40, 24}, {5, 10, 0},
        {6, 64, 42},  {7, 41, 20},  {8, 40, 40},  {9, 40, 41},  {10, 40, 42}, {11, 40, 44},
        {12, 40, 48}, {13, 40, 56}, {13, 60, 64}, {14, 42, 63}, {14, 50, 64}, {15, 40, 64}, {15, 20, 40},
    };
    for (const RetriggerVolumeCase& c : cases) {
        ItSong song = EffectSong(1);
        song.patterns[0].cells = {NoteWithEffect(c.before), EffectOnRow(1, -1, Q, c.change << 4),
                                  EffectOnRow(2, -1, CommandLetter('D'), 0xF1)};
        const std::vector<SentToVoice> sent = SentEachTick(song, 3);
        EXPECT_EQ(sent[1].playCount, 2) << "change " << int(c.change) << ": restarted";
        EXPECT_EQ(Volumes(sent), SentVolumes({c.before, c.after, std::max(c.after - 1, 0)}))
            << "change " << int(c.change) << " from " << c.before;
    }
}

// Interval 3 beside the note's instrument, then Q00: a restart on every third tick that carries Q,
// counted across rows of speed 4.
TEST(Retrigger, IntervalCountsAcrossRows) {
    ItSong song = EffectSong(4);
    song.patterns[0].cells = {NoteWithEffect(-1, Q, 0x03), EffectOnRow(1, -1, Q, 0x00), EffectOnRow(2, -1, Q, 0x00)};
    const std::vector<SentToVoice> sent = SentEachTick(song, 12);
    std::vector<int> starts;
    int32_t plays = 0;
    for (size_t tick = 0; tick < sent.size(); ++tick) {
        if (sent[tick].playCount != plays) starts.push_back(int(tick));
        plays = sent[tick].playCount;
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 3, 6, 9}));
}

}  // namespace
