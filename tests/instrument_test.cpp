/*
 * Checks loading, default construction and random variation of an Instrument. Loading tests build
 * the bytes of an instrument record with the fixture writer, load them through a memory stream,
 * and compare the fields or the text of the exception thrown. The variation tests pass the random
 * byte in as an argument, so every outcome is fixed; tables of VaryCase values feed one
 * parameterized test for volume and one for pan.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/quovel_exception.h"
#include "loaders/instrument.h"
#include "support/case_name.h"
#include "support/it_writer.h"

namespace {

// The stream dies when this returns, so the caller's checks also show that the loaded instrument
// stands without its source.
Instrument LoadInstrument(const ItInstrument& record, int64_t* endPosition = nullptr) {
    MemoryStream memory(BuildInstrumentRecord(record));
    Instrument instrument;
    instrument.Load(memory.Stream());
    // Taken straight after Load, so it shows how far Load itself read.
    if (endPosition) *endPosition = memory.Stream().Tell();
    return instrument;
}

// An empty result means the load succeeded. The message is copied into the returned string, so it
// outlives the exception.
std::string LoadFailure(const std::vector<uint8_t>& bytes) {
    MemoryStream memory(bytes);
    Instrument instrument;
    try {
        instrument.Load(memory.Stream());
    } catch (const QuovelException& error) {
        return error.message;
    }
    return "";
}

}  // namespace

// The fields hold mostly different values, so that two fields read in the wrong order show up.
// 0x1234 also reveals swapped bytes, and -12 a separation read as unsigned.
TEST(InstrumentTest, LoadKeepsEveryFieldAndReads550Bytes) {
    ItInstrument record;
    record.fileName = "LEAD.ITI";
    record.newNoteAction = 3;
    record.duplicateCheckType = 1;
    record.duplicateCheckAction = 2;
    record.fadeOut = 0x1234;
    record.pitchPanSeparation = -12;
    record.pitchPanCenter = 48;
    record.globalVolume = 100;
    record.defaultPan = 20;
    record.randomVolume = 25;
    record.randomPan = 7;
    record.trackerVersion = 0x0214;
    record.sampleCount = 4;
    record.name = "lead synth";
    // The note runs backwards and the sample repeats 0 to 4, so neither equals its index
    // throughout and swapping the two bytes of a pair is noticed: entry 7 is note 112 with sample
    // 2.
    for (int note = 0; note < 120; ++note)
        record.noteMap[note] = {static_cast<uint8_t>(119 - note), static_cast<uint8_t>(note % 5)};
    record.volumeEnvelope.flags = ENVELOPE_ON;
    record.volumeEnvelope.nodes = {{64, 0}, {0, 3}};
    record.panningEnvelope.flags = ENVELOPE_ON;
    record.panningEnvelope.nodes = {{0xF0, 0}};
    record.pitchEnvelope.flags = 0;
    record.pitchEnvelope.nodes = {{5, 0}, {6, 9}};

    int64_t end = 0;
    const Instrument instrument = LoadInstrument(record, &end);
    EXPECT_EQ(end, 550);
    EXPECT_STREQ(instrument.fileName, "LEAD.ITI");
    EXPECT_EQ(instrument.newNoteAction, 3);
    EXPECT_EQ(instrument.duplicateCheckType, 1);
    EXPECT_EQ(instrument.duplicateCheckAction, 2);
    EXPECT_EQ(instrument.fadeOut, 0x1234);
    EXPECT_EQ(instrument.pitchPanSeparation, -12);
    EXPECT_EQ(instrument.pitchPanCenter, 48);
    EXPECT_EQ(instrument.globalVolume, 100);
    EXPECT_EQ(instrument.defaultPan, 20);
    EXPECT_EQ(instrument.randomVolume, 25);
    EXPECT_EQ(instrument.randomPan, 7);
    EXPECT_EQ(instrument.trackerVersion, 0x0214);
    EXPECT_EQ(instrument.sampleCount, 4);
    // Compares by length, so this check does not depend on a 0 after the name.
    EXPECT_EQ(std::string(instrument.name, 10), "lead synth");
    for (int note = 0; note < 120; ++note) {
        EXPECT_EQ(instrument.noteSampleMap[note].note, 119 - note);
        EXPECT_EQ(instrument.noteSampleMap[note].sample, note % 5);
    }
    // One entry per tick from 0 to the last node's tick 3. The straight line passes 42.67 and
    // 21.33, which the table holds as 43 and 22, and it ends on the node's own 0.
    EXPECT_EQ(instrument.volumeEnvelope.table, (std::vector<uint8_t>{64, 43, 22, 0}));
    // The byte 0xF0 comes back signed, as -16, and a single node at tick 0 gives a table of one
    // entry.
    EXPECT_EQ(instrument.panningEnvelope.table, (std::vector<int8_t>{-16}));
    // With flags 0 no table is built, yet the nodes themselves are still loaded, as the next check
    // shows.
    EXPECT_TRUE(instrument.pitchEnvelope.table.empty());
    EXPECT_EQ(instrument.pitchEnvelope.nodes[1].tick, 9);
}

TEST(InstrumentTest, WrongSignatureIsNotAnInstrument) {
    ItInstrument record;
    record.signature = "IMPS";
    EXPECT_EQ(LoadFailure(BuildInstrumentRecord(record)), "Not an instrument");
    // A record of nothing but zeros, and below it a stream with no bytes at all, must give the
    // same message as a wrong signature, not a read error of their own.
    EXPECT_EQ(LoadFailure(std::vector<uint8_t>(554, 0)), "Not an instrument");
    EXPECT_EQ(LoadFailure({}), "Not an instrument");
}

TEST(InstrumentTest, MakeDefaultPlaysOneSampleOnEveryNote) {
    Instrument instrument;
    instrument.MakeDefault(3);
    for (int note = 0; note < kNoteCount; ++note) {
        EXPECT_EQ(instrument.noteSampleMap[note].note, note);
        EXPECT_EQ(instrument.noteSampleMap[note].sample, 3);
    }
    EXPECT_EQ(instrument.globalVolume, 128);
    EXPECT_EQ(instrument.defaultPan, 128);
    EXPECT_EQ(instrument.sampleCount, 1);
    EXPECT_EQ(instrument.fadeOut, 0);
    EXPECT_EQ(instrument.newNoteAction, 0);
    // The casts give the three pointers one common type, which a braced list in a range for needs;
    // the envelopes are of different classes derived from Envelope.
    for (const Envelope* envelope : {static_cast<const Envelope*>(&instrument.volumeEnvelope),
                                     static_cast<const Envelope*>(&instrument.panningEnvelope),
                                     static_cast<const Envelope*>(&instrument.pitchEnvelope)}) {
        EXPECT_EQ(envelope->flags, 0);
        EXPECT_EQ(envelope->nodeCount, 0);
        EXPECT_EQ(envelope->TableLength(), 0u);
    }
}

struct VaryCase {
    uint8_t base;      // globalVolume, or the pan
    uint8_t strength;  // randomVolume or randomPan
    // The random draw as a raw byte: 128 is the middle and changes nothing, lower values lower the
    // result and higher ones raise it.
    uint8_t r;
    int32_t expected;
};

// Leaves out the expected value; base, strength and random already tell the cases of each list
// apart.
std::string Describe(const VaryCase& c) {
    return "base " + std::to_string(c.base) + ", strength " + std::to_string(c.strength) + ", random " +
           std::to_string(c.r);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VaryCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const VaryCase& c, std::ostream* out) {
    *out << Describe(c);
}

// Volume and pan have a fixture each because a list of cases is bound to a fixture: with a shared
// one, each list would run through both tests.
class VaryVolumeTest : public testing::TestWithParam<VaryCase> {};

TEST_P(VaryVolumeTest, GivesTheVariedVolume) {
    const VaryCase c = GetParam();
    Instrument instrument;
    instrument.globalVolume = c.base;
    instrument.randomVolume = c.strength;
    EXPECT_EQ(instrument.VaryVolume(c.r), c.expected);
}

// At strength 100 the draw 0 takes volume 128 down to 0, while 255 cannot lift it above 128. At
// strength 50 the draw 0 takes 100 to 51, not 50, so the rounding is pinned too.
INSTANTIATE_TEST_SUITE_P(Cases, VaryVolumeTest,
                         testing::Values(VaryCase{128, 100, 0, 0}, VaryCase{128, 100, 128, 128},
                                         VaryCase{128, 100, 255, 128}, VaryCase{100, 50, 0, 51},
                                         VaryCase{64, 0, 0, 64}, VaryCase{64, 0, 255, 64}),
                         DescribedCaseName());

class VaryPanTest : public testing::TestWithParam<VaryCase> {};

// The pan to vary is an argument and not the instrument's default pan, so only the strength is set
// on the instrument.
TEST_P(VaryPanTest, GivesTheVariedPan) {
    const VaryCase c = GetParam();
    Instrument instrument;
    instrument.randomPan = c.strength;
    EXPECT_EQ(instrument.VaryPan(c.r, c.base), c.expected);
}

// The values fit base + (r - 128) * strength / 128, rounded down and held to 0..64. Draw 160 adds
// 32 * 64 / 128 = 16 and gives 48; 127 adds -0.5, which rounds down to 31; 255 would pass 64 and
// stops there.
INSTANTIATE_TEST_SUITE_P(Cases, VaryPanTest,
                         testing::Values(VaryCase{32, 64, 0, 0}, VaryCase{32, 64, 127, 31}, VaryCase{32, 64, 128, 32},
                                         VaryCase{32, 64, 160, 48}, VaryCase{32, 64, 255, 64},
                                         VaryCase{10, 0, 3, 10}),
                         DescribedCaseName());

TEST(InstrumentTest, NoRandomVolumeLeavesEveryGlobalVolume) {
    Instrument instrument;
    for (int volume = 0; volume <= 128; ++volume) {
        instrument.globalVolume = static_cast<uint8_t>(volume);
        // r is an int because a uint8_t is never above 255 and the loop would not end.
        for (int r = 0; r <= 255; ++r) EXPECT_EQ(instrument.VaryVolume(uint8_t(r)), volume) << "r " << r;
    }
}

