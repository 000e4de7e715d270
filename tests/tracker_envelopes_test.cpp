// A note's envelopes by the tracker's rules, tick by tick at speed 1: carried on from the note before
// (envelope flags bit 3), paused and resumed by S77..S7C, and left going on by Q, which starts only the
// sample over. Read off what the recording driver holds for the channel's voices.

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"
#include "support/effect_song.h"
#include "support/voice_song.h"

namespace {

constexpr int kTicks = 32;

// An envelope that runs from `from` at tick 0 to `to` at tick 32, no loop.
ItEnvelope Ramp(uint8_t flags, int8_t from, int8_t to) {
    return ItEnvelope{uint8_t(ENVELOPE_ON | flags), {}, 0, 0, 0, 0, {{uint8_t(from), 0}, {uint8_t(to), kTicks}}};
}

// Instruments 1 and 2 alike: a volume envelope rising from 0 to 64 and a pan envelope falling from 16 to
// -16 over 32 ticks, each carried (carry) or not.
ItSong CarrySong(uint8_t volumeCarry, uint8_t panCarry) {
    ItSong song = EffectSong(1);
    song.instruments[0].volumeEnvelope = Ramp(volumeCarry, 0, 64);
    song.instruments[0].panningEnvelope = Ramp(panCarry, 16, -16);
    song.instruments.push_back(song.instruments[0]);
    return song;
}

ItCell Note(int row, int instrument = 1) { return ItCell{row, 0, kNoteC5, instrument, -1, -1, -1}; }

struct CarryCase {
    const char* name;
    uint8_t volumeCarry;
    uint8_t panCarry;
    std::vector<ItCell> cells;  // the second note on row 8
    int volumePosition;         // where the second note's envelopes stand on its first tick
    int panPosition;
};

std::ostream& operator<<(std::ostream& out, const CarryCase& c) { return out << c.name; }

class EnvelopeCarryTest : public testing::TestWithParam<CarryCase> {};

TEST_P(EnvelopeCarryTest, GoesOnFromTheNoteBefore) {
    const CarryCase& c = GetParam();
    ItSong song = CarrySong(c.volumeCarry, c.panCarry);
    song.patterns[0].cells = c.cells;
    const RecordedVoice sent = SongOnDriver(song, 32, Playback::Tracker).EachTick(9).back();
    VolumeFactors factors;
    factors.envelope = 64 * c.volumePosition / kTicks;
    EXPECT_EQ(sent.volume, SentVolumeOf(factors));
    // The centred pan moved by the envelope: 32 + 32 * value / 32.
    const int panValue = 16 - 32 * c.panPosition / kTicks;
    EXPECT_EQ(sent.panning, 4 * (32 + panValue));
}

INSTANTIATE_TEST_SUITE_P(
    Carries, EnvelopeCarryTest,
    testing::Values(CarryCase{"a new note of the instrument goes on from where its envelopes stood",
                              ENVELOPE_CARRY, ENVELOPE_CARRY, {Note(0), Note(8)}, 8, 8},
                    CarryCase{"each envelope on its own", ENVELOPE_CARRY, 0, {Note(0), Note(8)}, 8, 0},
                    CarryCase{"without the flag the envelopes start over", 0, 0, {Note(0), Note(8)}, 0, 0},
                    CarryCase{"a note of another instrument starts over",
                              ENVELOPE_CARRY, ENVELOPE_CARRY, {Note(0), Note(8, 2)}, 0, 0},
                    CarryCase{"a note after a cut starts over",
                              ENVELOPE_CARRY, ENVELOPE_CARRY,
                              {Note(0), ItCell{4, 0, NOTE_CUT, -1, -1, -1, -1}, Note(8)}, 0, 0}),
    CaseName());

// A new-note action that lets the old note go on leaves it its envelopes; the new note, on a voice of its
// own, goes on from where they stood.
TEST(EnvelopeCarry, TheNewNoteOfANewNoteActionCarriesTheOldNotesEnvelopes) {
    ItSong song = CarrySong(ENVELOPE_CARRY, 0);
    song.instruments[0].newNoteAction = ACTION_CONTINUE;
    song.patterns[0].cells = {Note(0), Note(8)};
    SongOnDriver played(song, 32, Playback::Tracker);
    played.Tick(9);
    VolumeFactors carried;
    carried.envelope = 64 * 8 / kTicks;
    EXPECT_EQ(played.Sent(1).playCount, 1);
    EXPECT_EQ(played.Sent(1).volume, SentVolumeOf(carried));
    EXPECT_EQ(played.Sent(0).stopCount, played.Sent(0).playCount) << "the old note goes on";
}

TEST(EnvelopeCarry, ThePlayersRulesStartEveryNotesEnvelopesOver) {
    ItSong song = CarrySong(ENVELOPE_CARRY, ENVELOPE_CARRY);
    song.patterns[0].cells = {Note(0), Note(8)};
    VolumeFactors start;
    start.envelope = 0;
    EXPECT_EQ(SongOnDriver(song, 32, Playback::Player).EachTick(9).back().volume, SentVolumeOf(start));
}

// What the driver was sent of the value the envelope moves, tick by tick.
using SentValues = std::vector<int64_t> (*)(const std::vector<RecordedVoice>&);

struct PauseCase {
    const char* name;
    int pause;   // S7x that pauses the envelope on row 4
    int resume;  // and resumes it on row 8
    SentValues sent;
};

std::ostream& operator<<(std::ostream& out, const PauseCase& c) { return out << c.name; }

class EnvelopePauseTest : public testing::TestWithParam<PauseCase> {};

// A paused envelope keeps the value of the tick before and stands still: ticks 3 to 7 hold the value of
// position 3, and on resuming it goes on from position 4 (what a note without the pause sends at ticks
// 3, 4 and 5).
TEST_P(EnvelopePauseTest, HoldsTheLastTicksValueUntilResumed) {
    const PauseCase& c = GetParam();
    ItSong song = EffectSong(1);
    song.instruments[0].volumeEnvelope = Ramp(0, 64, 0);
    song.instruments[0].panningEnvelope = Ramp(0, 32, -32);
    song.instruments[0].pitchEnvelope = Ramp(0, 32, -32);
    song.patterns[0].cells = {Note(0)};
    const std::vector<int64_t> plain = c.sent(SongOnDriver(song, 32, Playback::Tracker).EachTick(6));
    song.patterns[0].cells = {Note(0), CommandCell(4, 0, CommandLetter('S'), c.pause),
                              CommandCell(8, 0, CommandLetter('S'), c.resume)};
    std::vector<int64_t> paused = c.sent(SongOnDriver(song, 32, Playback::Tracker).EachTick(10));
    paused.erase(paused.begin(), paused.begin() + 3);
    EXPECT_EQ(paused, (std::vector<int64_t>{plain[3], plain[3], plain[3], plain[3], plain[3], plain[4], plain[5]}));
    EXPECT_NE(plain[3], plain[4]);
}

INSTANTIATE_TEST_SUITE_P(Envelopes, EnvelopePauseTest,
                         testing::Values(PauseCase{"S77 and S78, the volume envelope", 0x77, 0x78,
                                                   [](const std::vector<RecordedVoice>& sent) {
                                                       return Each(sent, &RecordedVoice::volume);
                                                   }},
                                         PauseCase{"S79 and S7A, the pan envelope", 0x79, 0x7A,
                                                   [](const std::vector<RecordedVoice>& sent) {
                                                       return Each(sent, &RecordedVoice::panning);
                                                   }},
                                         PauseCase{"S7B and S7C, the pitch envelope", 0x7B, 0x7C,
                                                   [](const std::vector<RecordedVoice>& sent) {
                                                       return Each(sent, &RecordedVoice::frequency);
                                                   }}),
                         CaseName());

// Q01 at speed 3 fires on ticks 1 and 2: the tracker's starts the sample over and leaves the falling
// volume envelope going on; the player's starts the whole note again, its envelope from the top.
TEST(Retrigger, StartsTheSampleOverAndLeavesTheEnvelopes) {
    ItSong song = EffectSong(3);
    song.instruments[0].volumeEnvelope = Ramp(0, 64, 0);
    song.patterns[0].cells = {ItCell{0, 0, kNoteC5, 1, -1, CommandLetter('Q'), 0x01}};
    const std::vector<RecordedVoice> tracker = SongOnDriver(song, 32, Playback::Tracker).EachTick(3);
    const std::vector<RecordedVoice> player = SongOnDriver(song, 32, Playback::Player).EachTick(3);
    EXPECT_EQ(Each(tracker, &RecordedVoice::playCount), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(Each(player, &RecordedVoice::playCount), (std::vector<int64_t>{1, 2, 3}));
    VolumeFactors going, top;
    going.envelope = 64 - 2 * 64 / kTicks;
    EXPECT_EQ(tracker[2].volume, SentVolumeOf(going));
    EXPECT_EQ(player[2].volume, SentVolumeOf(top));
}

// A one-shot sample that has ended is not started again by Q (the player's starts it).
TEST(Retrigger, LeavesASampleThatHasEndedSilent) {
    ItSong song = EffectSong(3);
    song.patterns[0].cells = {ItCell{0, 0, kNoteC5, 1, -1, CommandLetter('Q'), 0x01}};
    for (const Playback playback : {Playback::Tracker, Playback::Player}) {
        SongOnDriver played(song, 32, playback);
        played.Tick(1);
        played.Sent().playing = 0;  // the sample has played to its end
        played.Tick(2);
        EXPECT_EQ(played.Sent().playCount, playback == Playback::Tracker ? 1 : 3);
    }
}

}  // namespace
