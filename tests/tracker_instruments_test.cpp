// Notes and instrument numbers by the tracker's rules, row by row at speed 1: what an instrument number
// alone, beside a note-off, cut or fade, or naming nothing does to the note that sounds; notes that
// the note map sends to no sample; the duplicate check of a note without an instrument number; and
// which instrument numbers restart a note's envelopes after a note-off, by the header's old effects
// and compatible Gxx flags. Read off what the recording driver holds for the channel's voice.

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"
#include "support/voice_song.h"

namespace {

constexpr int kNoteD5 = kNoteC5 + 2;  // instrument 1 maps it to no sample, instrument 2 to sample 1
constexpr int kNoteNone = -1;
constexpr int kNoteFade = 246;  // ~~~
constexpr uint8_t kSampleVolumes[] = {40, 20, 30};  // the default volumes of samples 1..3

// A looped sample of 64 frames at the given default volume and pan byte.
ItSample LoopedSample(uint8_t defaultVolume, uint8_t defaultPan = 32) {
    ItSample sample;
    sample.data.assign(kEngineSampleFrames, 0x40);
    sample.flags |= SAMPLE_HEADER_LOOP;
    sample.loopEnd = kEngineSampleFrames;
    sample.defaultVolume = defaultVolume;
    sample.defaultPan = defaultPan;
    return sample;
}

// Instrument `number` plays sample `number` on every note but D-5, which instrument 1 maps to no sample
// and instrument 2 to sample 1; instrument 3's sample is empty. Speed 1: a row is a tick.
ItSong InstrumentSong() {
    ItSong song = EngineSong(1);
    song.samples.clear();
    song.instruments.clear();
    for (uint8_t number = 1; number <= 3; ++number) {
        ItInstrument instrument;
        instrument.noteMap = ItInstrument::DefaultNoteMap(number);
        instrument.fadeOut = 128;
        song.instruments.push_back(instrument);
        song.samples.push_back(LoopedSample(kSampleVolumes[number - 1]));
    }
    song.instruments[0].noteMap[kNoteD5].sample = 0;
    song.instruments[1].noteMap[kNoteD5].sample = 1;
    song.samples[2].data.clear();
    song.samples[2].flags = 0;
    return song;
}

// The same without instruments: sample numbers 1 and 2 name looped samples, 3 an empty one.
ItSong SampleSong() {
    ItSong song = InstrumentSong();
    song.useInstruments = false;
    song.instruments.clear();
    return song;
}

ItCell Cell(int row, int note, int instrument = -1, int volume = -1) {
    return ItCell{row, 0, note, instrument, volume, -1, -1};
}

struct RowsCase {
    const char* name;
    bool instruments;  // false: the sample song
    std::vector<ItCell> cells;
    std::vector<int64_t> starts;   // notes started so far, after each row
    std::vector<int64_t> volumes;  // the note volumes sent, after each row (the sample's default, at full)
    std::vector<int64_t> stops;    // stops without a start (cuts), after each row
};

std::ostream& operator<<(std::ostream& out, const RowsCase& c) { return out << c.name; }

class TrackerInstrumentTest : public testing::TestWithParam<RowsCase> {};

TEST_P(TrackerInstrumentTest, ActsOnTheSoundingNoteAsTheTrackerDoes) {
    const RowsCase& c = GetParam();
    ItSong song = c.instruments ? InstrumentSong() : SampleSong();
    song.patterns[0].cells = c.cells;
    const std::vector<RecordedVoice> sent =
        SongOnDriver(song, 32, Playback::Tracker).EachTick(int(c.starts.size()));
    EXPECT_EQ(Each(sent, &RecordedVoice::playCount), c.starts);
    std::vector<int64_t> cuts;
    for (const RecordedVoice& voice : sent) cuts.push_back(voice.stopCount - voice.playCount);
    if (!c.stops.empty()) {
        EXPECT_EQ(cuts, c.stops);
    }
    if (!c.volumes.empty()) {
        std::vector<int64_t> volumes;
        for (int64_t note : c.volumes) {
            VolumeFactors factors;
            factors.note = int(note);
            volumes.push_back(SentVolumeOf(factors));
        }
        EXPECT_EQ(Each(sent, &RecordedVoice::volume), volumes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, TrackerInstrumentTest,
    testing::Values(
        RowsCase{"an instrument number alone keeps a sounding note of the same instrument, at its sample's volume",
                 true, {Cell(0, kNoteC5, 1, 10), Cell(1, kNoteNone, 1)}, {1, 1}, {10, 40}, {}},
        RowsCase{"an instrument number alone starts the note again with another instrument",
                 true, {Cell(0, kNoteC5, 1), Cell(1, kNoteNone, 2)}, {1, 2}, {40, 20}, {}},
        RowsCase{"an instrument number that names nothing leaves the note, and a note without one after it "
                 "starts nothing",
                 true, {Cell(0, kNoteC5, 1, 10), Cell(1, kNoteNone, 9), Cell(2, kNoteC5)}, {1, 1, 1}, {10, 10, 10},
                 {0, 0, 0}},
        RowsCase{"an instrument number whose sample is empty stops the note",
                 true, {Cell(0, kNoteC5, 1), Cell(1, kNoteNone, 3)}, {1, 1}, {}, {0, 1}},
        RowsCase{"a note-off with an instrument number starts nothing, at the instrument's sample's volume",
                 true, {Cell(0, kNoteC5, 1), Cell(1, NOTE_OFF, 2)}, {1, 1}, {40, 20}, {}},
        RowsCase{"a note cut with an instrument number starts nothing",
                 true, {Cell(0, kNoteC5, 1), Cell(1, NOTE_CUT, 1), Cell(2, kNoteNone, 1)}, {1, 1, 1}, {}, {0, 1, 1}},
        RowsCase{"a note that maps to no sample is ignored, and the old note goes on",
                 true, {Cell(0, kNoteC5, 1, 10), Cell(1, kNoteD5, 1)}, {1, 1}, {10, 10}, {0, 0}},
        RowsCase{"the instrument number of a note that maps to no sample becomes the channel's",
                 true, {Cell(0, kNoteC5, 2), Cell(1, kNoteD5, 1), Cell(2, kNoteD5)}, {1, 1, 1}, {20, 20, 20}, {}},
        RowsCase{"a sample number alone keeps a sounding note of the same sample",
                 false, {Cell(0, kNoteC5, 1, 10), Cell(1, kNoteNone, 1)}, {1, 1}, {10, 40}, {}},
        RowsCase{"a sample number alone starts another sample",
                 false, {Cell(0, kNoteC5, 1), Cell(1, kNoteNone, 2)}, {1, 2}, {40, 20}, {}},
        RowsCase{"a sample number that names no sample stops the note, and a note without a number after it "
                 "starts nothing",
                 false, {Cell(0, kNoteC5, 1), Cell(1, kNoteNone, 9), Cell(2, kNoteC5)}, {1, 1, 1}, {}, {0, 1, 1}},
        RowsCase{"a sample number of an empty sample stops the note",
                 false, {Cell(0, kNoteC5, 1), Cell(1, kNoteNone, 3)}, {1, 1}, {}, {0, 1}}),
    CaseName());

// The player's rules start the note again for every instrument number, beside a note-off too.
TEST(TrackerInstruments, ThePlayersRulesStartTheNoteForEveryInstrumentNumber) {
    ItSong song = InstrumentSong();
    song.patterns[0].cells = {Cell(0, kNoteC5, 1), Cell(1, kNoteNone, 1), Cell(2, NOTE_OFF, 1)};
    EXPECT_EQ(Each(SongOnDriver(song, 32, Playback::Player).EachTick(3), &RecordedVoice::playCount),
              (std::vector<int64_t>{1, 2, 3}));
}

// A note-off with an instrument number keys the note off; a note fade fades it out from the next tick on.
TEST(TrackerInstruments, NoteOffsAndFadesWithAnInstrumentNumberActOnTheSoundingNote) {
    ItSong song = InstrumentSong();
    song.patterns[0].cells = {Cell(0, kNoteC5, 1), Cell(1, NOTE_OFF, 1)};
    const std::vector<RecordedVoice> off = SongOnDriver(song, 32, Playback::Tracker).EachTick(2);
    EXPECT_TRUE(off[0].keyHeld);
    EXPECT_FALSE(off[1].keyHeld);

    song.patterns[0].cells = {Cell(0, kNoteC5, 1), Cell(1, kNoteFade, 1)};
    VolumeFactors full, faded;
    full.note = faded.note = 40;
    faded.fade = 1024 - 128;
    const std::vector<int64_t> fading = {SentVolumeOf(full), SentVolumeOf(full), SentVolumeOf(faded)};
    EXPECT_EQ(Each(SongOnDriver(song, 32, Playback::Tracker).EachTick(3), &RecordedVoice::volume), fading);
    EXPECT_NE(Each(SongOnDriver(song, 32, Playback::Player).EachTick(3), &RecordedVoice::volume), fading)
        << "the player's rules ignore ~~~";
}

// Only a note gives the channel its sample's default pan: an instrument number alone leaves the pan a
// command set.
TEST(TrackerInstruments, AnInstrumentNumberAloneLeavesThePan) {
    ItSong song = SampleSong();
    song.samples[0].defaultPan = SAMPLE_PAN_USED | 48;
    song.patterns[0].cells = {Cell(0, kNoteC5, 1), ItCell{1, 0, -1, -1, -1, CommandLetter('X'), 0},
                              Cell(2, kNoteNone, 1), Cell(3, kNoteC5)};
    EXPECT_EQ(Each(SongOnDriver(song, 32, Playback::Tracker).EachTick(4), &RecordedVoice::panning),
              (std::vector<int64_t>{4 * 48, 0, 0, 4 * 48}));
}

// The note that maps to no sample leaves the old one at its pitch, where the player's rules move it.
TEST(TrackerInstruments, ANoteThatMapsToNoSampleLeavesTheOldNotesPitch) {
    ItSong song = InstrumentSong();
    song.patterns[0].cells = {Cell(0, kNoteC5, 1), Cell(1, kNoteD5, 1)};
    const std::vector<int64_t> tracker =
        Each(SongOnDriver(song, 32, Playback::Tracker).EachTick(2), &RecordedVoice::frequency);
    EXPECT_EQ(tracker[1], tracker[0]);
    const std::vector<int64_t> player =
        Each(SongOnDriver(song, 32, Playback::Player).EachTick(2), &RecordedVoice::frequency);
    EXPECT_NE(player[1], player[0]);
}

// Where nothing sounds (the note cut by SC1), an instrument number alone starts the channel's note, but
// not beside a note-off or tone portamento.
TEST(TrackerInstruments, BesideANoteOffOrPortamentoAnInstrumentNumberStartsNothingWhereNothingSounds) {
    const struct {
        const char* name;
        ItCell cell;
        int32_t starts;
    } rows[] = {{"alone", Cell(1, kNoteNone, 1), 2},
                {"beside a note-off", Cell(1, NOTE_OFF, 1), 1},
                {"beside tone portamento", ItCell{1, 0, -1, 1, -1, CommandLetter('G'), 0x10}, 1}};
    for (const auto& row : rows) {
        ItSong song = InstrumentSong();
        song.speed = 2;
        song.patterns[0].cells = {ItCell{0, 0, kNoteC5, 1, -1, CommandLetter('S'), 0xC1}, row.cell};
        SongOnDriver played(song, 32, Playback::Tracker);
        played.Tick(4);
        EXPECT_EQ(played.Sent().playCount, row.starts) << row.name;
    }
}

// A note without an instrument number is checked against the notes of the channel's instrument: with a
// duplicate check by sample that cuts, the new note of the same sample cuts the old one and takes its
// voice, where its new-note action would let it go on; a note of another sample leaves it sounding.
TEST(TrackerInstruments, ANoteWithoutAnInstrumentNumberIsCheckedAsTheChannelsInstrument) {
    ItSong song = InstrumentSong();
    song.instruments[1].newNoteAction = ACTION_CONTINUE;
    song.instruments[1].duplicateCheckType = DUPLICATE_CHECK_SAMPLE;
    song.instruments[1].duplicateCheckAction = 0;  // cut
    const struct {
        const char* name;
        int secondNote;  // C#5 maps to instrument 2's sample, D-5 to sample 1
        int32_t firstVoicePlays;
        int32_t secondVoicePlays;
    } rows[] = {{"the same sample", kNoteC5 + 1, 2, 0}, {"another sample", kNoteD5, 1, 1}};
    for (const auto& row : rows) {
        song.patterns[0].cells = {Cell(0, kNoteC5, 2), Cell(1, row.secondNote)};
        SongOnDriver played(song, 32, Playback::Tracker);
        played.Tick(2);
        EXPECT_EQ(played.Sent(0).playCount, row.firstVoicePlays) << row.name;
        EXPECT_EQ(played.Sent(0).stopCount, row.firstVoicePlays) << row.name << ": the old note is not stopped";
        EXPECT_EQ(played.Sent(1).playCount, row.secondVoicePlays) << row.name;
    }
}

// A sample offset past the sample's end: from the start, or by old effects from the end, which leaves a
// sample without a loop silent.
TEST(TrackerInstruments, AnOffsetPastTheSamplesEndPlaysFromItsEndByOldEffects) {
    const struct {
        const char* name;
        uint16_t flags;
        Playback playback;
        uint32_t start;
    } rows[] = {{"player", IT_FLAG_OLD_EFFECTS, Playback::Player, 0},
                {"tracker", 0, Playback::Tracker, 0},
                {"tracker with old effects", IT_FLAG_OLD_EFFECTS, Playback::Tracker, kEngineSampleFrames}};
    for (const auto& row : rows) {
        ItSong song = EngineSong(1);
        song.otherFlags |= row.flags;
        song.patterns[0].cells = {ItCell{0, 0, kNoteC5, 1, -1, CommandLetter('O'), 0x10}};
        EXPECT_EQ(SongOnDriver(song, 32, row.playback).EachTick(1)[0].lastPlay.start, row.start) << row.name;
    }
}

// Which instrument numbers after a note-off start the note's envelopes over: without portamento by old
// effects (header flags bit 4), beside tone portamento by compatible Gxx (bit 5).
struct RestartCase {
    const char* name;
    uint16_t flags;
    bool portamento;  // the instrument number stands beside G
    bool restarts;
};

std::ostream& operator<<(std::ostream& out, const RestartCase& c) { return out << c.name; }

class EnvelopeRestartTest : public testing::TestWithParam<RestartCase> {};

TEST_P(EnvelopeRestartTest, FollowsTheHeadersFlags) {
    const RestartCase& c = GetParam();
    ItSong song = InstrumentSong();
    song.otherFlags |= c.flags;
    // Falls from 64 to 0 over 32 ticks; no loop, so that a note-off leaves it going on.
    song.instruments[0].volumeEnvelope = ItEnvelope{ENVELOPE_ON, {}, 0, 0, 0, 0, {{64, 0}, {0, 32}}};
    const ItCell instrument = c.portamento ? ItCell{8, 0, -1, 1, -1, CommandLetter('G'), 0xF0} : Cell(8, kNoteNone, 1);
    song.patterns[0].cells = {Cell(0, kNoteC5, 1), Cell(4, NOTE_OFF), instrument};
    const std::vector<RecordedVoice> sent = SongOnDriver(song, 32, Playback::Tracker).EachTick(9);
    VolumeFactors restarted, goneOn;
    restarted.note = goneOn.note = 40;
    goneOn.envelope = 64 * (32 - 8) / 32;
    EXPECT_EQ(sent[8].volume, SentVolumeOf(c.restarts ? restarted : goneOn));
    EXPECT_EQ(sent[8].playCount, 1) << "the sample goes on";
}

INSTANTIATE_TEST_SUITE_P(
    Flags, EnvelopeRestartTest,
    testing::Values(RestartCase{"neither flag: never", 0, false, false},
                    RestartCase{"neither flag, beside G: never", 0, true, false},
                    RestartCase{"old effects: alone", IT_FLAG_OLD_EFFECTS, false, true},
                    RestartCase{"old effects, beside G: not", IT_FLAG_OLD_EFFECTS, true, false},
                    RestartCase{"compatible Gxx: not alone", IT_FLAG_COMPATIBLE_GXX, false, false},
                    RestartCase{"compatible Gxx: beside G", IT_FLAG_COMPATIBLE_GXX, true, true},
                    RestartCase{"both: alone", IT_FLAG_OLD_EFFECTS | IT_FLAG_COMPATIBLE_GXX, false, true},
                    RestartCase{"both: beside G", IT_FLAG_OLD_EFFECTS | IT_FLAG_COMPATIBLE_GXX, true, true}),
    CaseName());

}  // namespace
