// Commands that do nothing leave the channel, the module's song state and the generator as they were.
// Field access stays here: "nothing changed" is a claim about the whole channel record (memories,
// counters, positions) and the module's song state, most of which no value sent to the driver shows
// unless a later row happens to read it, so the record is compared byte for byte.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/case_name.h"
#include "support/effect_channel.h"

namespace {

struct Snapshot {
    explicit Snapshot(const PlaybackState& state)
        : speed(state.sequencer.speed), tempo(state.sequencer.tempo), globalVolume(state.sequencer.globalVolume),
          breakRow(state.sequencer.breakRow), jumpOrder(state.sequencer.jumpOrder),
          nextRandom(RandomGenerator(state.random).Next()) {}
    bool operator==(const Snapshot& other) const {
        return speed == other.speed && tempo == other.tempo && globalVolume == other.globalVolume &&
               breakRow == other.breakRow && jumpOrder == other.jumpOrder && nextRandom == other.nextRandom;
    }
    uint8_t speed, tempo, globalVolume;
    uint16_t breakRow, jumpOrder;
    uint16_t nextRandom;
};

// A channel in the middle of a song, so that any write shows.
void FillChannel(Channel& channel) {
    uint8_t value = 1;
    for (uint8_t* field : {&channel.panSlideMemory, &channel.volumeSlideMemory, &channel.pitchSlideMemory,
                           &channel.tempoMemory, &channel.retriggerMemory, &channel.tremorMemory,
                           &channel.arpeggioMemory, &channel.vibratoSpeed, &channel.vibratoDepth,
                           &channel.vibratoPosition, &channel.tremoloSpeed, &channel.tremoloDepth,
                           &channel.tremoloPosition, &channel.retriggerCounter, &channel.tremorCounter})
        *field = value++;
    channel.volume = 33;
    channel.pan = 20;
    channel.channelPan = 21;
    channel.channelVolume = 40;
    channel.pitch = 70000;
    channel.portaTarget = 80000;
    channel.sampleOffset = 512;
}

// Runs ticks firstTick..endTick-1 of the cell on a filled channel and expects no field of the channel,
// nor the module's song state or generator, to change.
void ExpectNothingChanges(const EffectCell& cell, uint8_t firstTick, uint8_t endTick) {
    EffectChannel fixture;
    Channel& channel = fixture.Get();
    FillChannel(channel);
    fixture.SetCell(cell);
    for (uint8_t tick = firstTick; tick < endTick; ++tick) {
        channel.tick = tick;  // the one field the effect step always writes
        unsigned char before[sizeof(Channel)];
        std::memcpy(before, &channel, sizeof(Channel));
        const Snapshot song(fixture.State());
        fixture.RunTick(tick);
        EXPECT_EQ(std::memcmp(before, &channel, sizeof(Channel)), 0) << "tick " << int(tick);
        EXPECT_TRUE(song == Snapshot(fixture.State())) << "tick " << int(tick);
    }
}

// A command and its parameter, as the effect column holds them.
struct CommandCase {
    int command;
    int parameter;
};

// "S1F" for a lettered command; "command 27 parameter FF" past the letters, "no command parameter 12"
// for 0.
std::string Describe(const CommandCase& c) {
    char text[32];
    if (c.command >= CommandLetter('A') && c.command <= CommandLetter('Z'))
        std::snprintf(text, sizeof text, "%c%02X", char('A' + c.command - CommandLetter('A')), unsigned(c.parameter));
    else if (c.command == 0)
        std::snprintf(text, sizeof text, "no command parameter %02X", unsigned(c.parameter));
    else
        std::snprintf(text, sizeof text, "command %d parameter %02X", c.command, unsigned(c.parameter));
    return text;
}

void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << Describe(c);
}

class NoEffect : public testing::TestWithParam<CommandCase> {};

TEST_P(NoEffect, LeavesEverythingUnchanged) {
    ExpectNothingChanges({-1, GetParam().command, GetParam().parameter}, 0, 3);
}

const int S = CommandLetter('S');

INSTANTIATE_TEST_SUITE_P(Effects, NoEffect,
                         testing::Values(CommandCase{0, 0x12}, CommandCase{CommandLetter('Y'), 0x44},
                                         CommandCase{CommandLetter('Z'), 0x44}, CommandCase{27, 0xFF},
                                         CommandCase{255, 0x10}, CommandCase{S, 0x00},
                                         CommandCase{S, 0x1F}, CommandCase{S, 0x23},
                                         CommandCase{S, 0x34}, CommandCase{S, 0x4F},
                                         CommandCase{S, 0x51}, CommandCase{S, 0x61},
                                         CommandCase{S, 0x73}, CommandCase{S, 0x76},
                                         CommandCase{S, 0x7F}, CommandCase{S, 0x91},
                                         CommandCase{S, 0xA2}, CommandCase{S, 0xB3},
                                         CommandCase{S, 0xC4}, CommandCase{S, 0xD5},
                                         CommandCase{S, 0xE6}, CommandCase{S, 0xFF}),
                         DescribedCaseName());

// The commands that set a value act on a row's first tick only, and do nothing on the ticks after it.
// Setting the same value again on a later tick would sound the same, so no song tells the two apart:
// the later ticks run here without the first.
class SetCommandOnLaterTicks : public testing::TestWithParam<CommandCase> {};

TEST_P(SetCommandOnLaterTicks, LeavesEverythingUnchanged) {
    ExpectNothingChanges({-1, GetParam().command, GetParam().parameter}, 1, 3);
}

INSTANTIATE_TEST_SUITE_P(Effects, SetCommandOnLaterTicks,
                         testing::Values(CommandCase{CommandLetter('A'), 3}, CommandCase{CommandLetter('B'), 7},
                                         CommandCase{CommandLetter('X'), 255}, CommandCase{S, 0x8F},
                                         CommandCase{S, 0x31}),
                         DescribedCaseName());

// Volume-column values that are not effects do nothing in the effect step.
TEST(NoEffect, VolumeColumnValuesOutsideTheEffectRanges) {
    for (int value : {0, 40, 64, 125, 127, 128, 160, 192, 213, 255}) {
        SCOPED_TRACE(testing::Message() << "volume column " << value);
        ExpectNothingChanges({value, -1, 0}, 0, 2);
    }
}

}  // namespace
