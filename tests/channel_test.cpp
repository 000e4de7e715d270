// Row events, the choice of sample, pitch and pan from the note map, and the hand-over to the voice,
// read off what the driver is sent for the notes a song plays. The songs run at speed 1 unless a test
// says otherwise, so a cell on row n acts on tick n.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "player/random.h"
#include "support/case_name.h"
#include "support/effect_song.h"
#include "support/voice_song.h"

namespace {

class ChannelTest : public ::testing::Test {
protected:
    ChannelTest() : song(EngineSong()) {}

    // Starts the song with the cells of pattern 0.
    void Play(std::vector<ItCell> cells) {
        song.patterns[0].cells = std::move(cells);
        played = std::make_unique<SongOnDriver>(song);
        ASSERT_TRUE(played->module);
    }

    void Tick(int count = 1) { played->Tick(count); }
    RecordedVoice& Sent(int voice = 0) { return played->Sent(voice); }
    int32_t PlaysOnAllVoices() {
        int32_t plays = 0;
        for (const RecordedVoice& voice : played->driver.voices) plays += voice.playCount;
        return plays;
    }

    ItSong song;
    std::unique_ptr<SongOnDriver> played;
};

// The note's volume comes from the volume column, the channel volume from the header; row 1's volume
// column reaches the sounding note through the hand-over, without restarting it.
TEST_F(ChannelTest, NoteStartsOnAVoiceAndHandsItsValuesOver) {
    song.channelVolume[0] = 50;
    Play({{0, 0, 72, 1, 40, -1, -1}, {1, 0, -1, -1, 12, -1, -1}});
    Tick();
    EXPECT_EQ(Sent().playCount, 1);
    EXPECT_EQ(Sent().lastPlay.sampleHandle, 0) << "sample 1";
    EXPECT_EQ(Sent().frequency, 2 * kEngineC5Speed);
    VolumeFactors factors;
    factors.channel = 50;
    factors.note = 40;
    EXPECT_EQ(Sent().volume, SentVolumeOf(factors));
    Tick();
    factors.note = 12;
    EXPECT_EQ(Sent().volume, SentVolumeOf(factors)) << "the hand-over runs on every tick";
    EXPECT_EQ(Sent().playCount, 1);
}

// Without a volume envelope the release starts the fade in its own tick: the next tick sends the
// volume one fade-out lower.
TEST_F(ChannelTest, NoteOffReleasesAndStartsTheFadeInTheSameTick) {
    song.instruments[0].fadeOut = 64;
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, NOTE_OFF, -1)});
    Tick(2);
    EXPECT_FALSE(Sent().keyHeld);
    EXPECT_EQ(Sent().volume, 255);
    Tick();
    VolumeFactors factors;
    factors.fade = 1024 - 64;
    EXPECT_EQ(Sent().volume, SentVolumeOf(factors));
}

// Channel 1's note takes voice 0 and channel 0's voice 1; row 2 cuts both, and channel 0's next note
// plays on its own voice again, not on the lower voice 0 that is free as well.
TEST_F(ChannelTest, NoteCutStopsTheVoiceWhichTheNextNoteReuses) {
    Play({NoteCell(0, 1, 60), NoteCell(1, 0, 60), NoteCell(2, 0, NOTE_CUT, -1), NoteCell(2, 1, NOTE_CUT, -1),
          NoteCell(3, 0, 64)});
    Tick(3);
    EXPECT_EQ(Sent(1).stopCount, 2) << "one stop before the play, one for the cut";
    Tick();
    EXPECT_EQ(Sent(1).playCount, 2);
    EXPECT_EQ(Sent(1).frequency, NoteFrequency(64, kEngineC5Speed));
    EXPECT_EQ(Sent(0).playCount, 1);
}

// The current note restarts with the sample's default volume in place of the volume column's.
TEST_F(ChannelTest, InstrumentAloneRestartsTheNoteAtTheSamplesDefaultVolume) {
    Play({{0, 0, 64, 1, 3, -1, -1}, NoteCell(1, 0, -1, 1)});
    Tick();
    EXPECT_EQ(Sent().volume, SentVolume(3));
    Tick();
    EXPECT_EQ(PlaysOnAllVoices(), 2);
    EXPECT_EQ(Sent().volume, 255);
    EXPECT_EQ(Sent().frequency, NoteFrequency(64, kEngineC5Speed));
}

struct CounterCase {
    const char* name;
    char command;
    uint8_t parameter;
};

std::ostream& operator<<(std::ostream& out, const CounterCase& c) { return out << c.name; }

class InstrumentAlone : public ChannelTest, public ::testing::WithParamInterface<CounterCase> {};

// Row 0 starts the note with the effect, row 1 restarts it with the instrument alone and the same
// effect: with its counter reset, the effect runs through row 1 as it ran through row 0 (vibrato and
// tremolo from their waveforms' start, tremor from its on phase, retrigger counting anew). The sample's
// volume is 32, so that tremolo moves it both ways.
TEST_P(InstrumentAlone, ResetsTheEffectsCounter) {
    const CounterCase& c = GetParam();
    song.speed = 3;
    song.samples[0].defaultVolume = 32;
    const int command = CommandLetter(c.command);
    Play({{0, 0, 60, 1, -1, command, c.parameter}, {1, 0, -1, 1, -1, command, c.parameter}});
    const std::vector<RecordedVoice> sent = played->EachTick(6);
    std::vector<int64_t> starts;
    int32_t plays = 0;
    for (const RecordedVoice& voice : sent) {
        starts.push_back(voice.playCount - plays);
        plays = voice.playCount;
    }
    const auto row = [](const std::vector<int64_t>& values, size_t first) {
        return std::vector<int64_t>(values.begin() + ptrdiff_t(first), values.begin() + ptrdiff_t(first + 3));
    };
    const std::vector<int64_t> volumes = Each(sent, &RecordedVoice::volume);
    const std::vector<int64_t> frequencies = Each(sent, &RecordedVoice::frequency);
    EXPECT_EQ(row(volumes, 3), row(volumes, 0));
    EXPECT_EQ(row(frequencies, 3), row(frequencies, 0));
    EXPECT_EQ(row(starts, 3), row(starts, 0));
}

INSTANTIATE_TEST_SUITE_P(Counters, InstrumentAlone,
                         ::testing::Values(CounterCase{"VibratoPosition", 'H', 0x84},
                                           CounterCase{"TremoloPosition", 'R', 0x88},
                                           CounterCase{"TremorCounter", 'I', 0x11},
                                           CounterCase{"RetriggerCounter", 'Q', 0x02}),
                         CaseName());

// Note 62 maps to note 50: G20 glides two semitones a tick down to note 50's pitch (it would rise
// towards 62's), without restarting; the channel's note stays C-5, which row 2's instrument restarts.
TEST_F(ChannelTest, TonePortamentoTargetsTheMappedNoteWithoutRestarting) {
    song.speed = 8;
    song.instruments[0].noteMap[62] = {50, 1};
    Play({NoteCell(0, 0, 60), {1, 0, 62, -1, -1, CMD_TONE_PORTAMENTO, 0x20}, NoteCell(2, 0, -1, 1)});
    Tick(8);
    const std::vector<RecordedVoice> glide = played->EachTick(8);
    for (size_t tick = 1; tick < glide.size(); ++tick) EXPECT_LE(glide[tick].frequency, glide[tick - 1].frequency);
    EXPECT_EQ(glide.back().frequency, NoteFrequency(50, kEngineC5Speed));
    EXPECT_EQ(glide.back().playCount, 1);
    Tick();
    EXPECT_EQ(Sent().playCount, 2);
    EXPECT_EQ(Sent().frequency, kEngineC5Speed);
}

// Row 1's G01 sets a target (D-5) and rises towards it; row 2's L0F towards a note that maps to no
// sample clears the target, so the pitch stays, and its parameter reads 0 on tick 0: the volume slide
// learns nothing and slides on none of the row's ticks.
TEST_F(ChannelTest, TonePortamentoToAnUnmappedNoteClearsTargetAndParameter) {
    song.speed = 3;
    song.instruments[0].noteMap[64] = {64, 0};
    Play({NoteCell(0, 0, 60), {1, 0, 62, -1, -1, CMD_TONE_PORTAMENTO, 0x01},
          {2, 0, 64, -1, -1, CMD_PORTAMENTO_VOLUME_SLIDE, 0x0F}});
    Tick(6);
    const int64_t reached = Sent().frequency;
    ASSERT_GT(reached, int64_t(kEngineC5Speed));
    ASSERT_LT(reached, NoteFrequency(62, kEngineC5Speed));
    const std::vector<RecordedVoice> row2 = played->EachTick(3);
    EXPECT_EQ(Each(row2, &RecordedVoice::frequency), std::vector<int64_t>(3, reached));
    EXPECT_EQ(Each(row2, &RecordedVoice::volume), std::vector<int64_t>(3, 255));
    EXPECT_EQ(Sent().playCount, 1);
}

// A portamento note on a channel whose voice no longer sounds, or never did, starts like any note, at
// the target's pitch, where a sounding voice slides on without a restart. The song runs at speed 2, so
// row r starts on tick 2r and the portamento row 3 slides on tick 7; the cut case had a slide towards
// G-5 before, which must not be the target after the restart.
struct SilentPortaCase {
    const char* name;
    std::vector<ItCell> before;  // rows 0..2
    int unmappedNote;            // a note that maps to no sample, or -1
    int32_t playsBefore;         // starts on voice 0 before the portamento row
    bool restarts;
};

std::ostream& operator<<(std::ostream& out, const SilentPortaCase& c) { return out << c.name; }

class TonePortamentoOnASilentChannel : public ChannelTest, public ::testing::WithParamInterface<SilentPortaCase> {};

TEST_P(TonePortamentoOnASilentChannel, StartsTheNoteOnlyWhenNothingSounds) {
    const SilentPortaCase& c = GetParam();
    song.speed = 2;
    song.instruments[0].fadeOut = 1024;  // a release fades out at once
    if (c.unmappedNote >= 0) song.instruments[0].noteMap[size_t(c.unmappedNote)] = {uint8_t(c.unmappedNote), 0};
    std::vector<ItCell> cells = c.before;
    cells.push_back({3, 0, 64, 1, -1, CMD_TONE_PORTAMENTO, 0x01});
    Play(cells);
    Tick(6);
    ASSERT_EQ(Sent().playCount, c.playsBefore);
    Tick();
    const int64_t e5 = NoteFrequency(64, kEngineC5Speed);
    if (c.restarts) {
        EXPECT_EQ(Sent().playCount, c.playsBefore + 1);
        EXPECT_EQ(Sent().frequency, e5) << "the note starts at the target";
        Tick();
        EXPECT_EQ(Sent().frequency, e5) << "nothing is left to slide";
    } else {
        EXPECT_EQ(Sent().playCount, c.playsBefore);
        Tick();
        EXPECT_GT(Sent().frequency, int64_t(kEngineC5Speed)) << "the sounding note slides up";
        EXPECT_LT(Sent().frequency, e5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Channel, TonePortamentoOnASilentChannel,
    ::testing::Values(
        SilentPortaCase{"AfterAFadeOut", {NoteCell(0, 0, 60), NoteCell(1, 0, NOTE_OFF, -1)}, -1, 1, true},
        SilentPortaCase{"AfterACut",
                        {NoteCell(0, 0, 60), {1, 0, 67, -1, -1, CMD_TONE_PORTAMENTO, 0x10},
                         NoteCell(2, 0, NOTE_CUT, -1)},
                        -1, 1, true},
        SilentPortaCase{"WithNoVoiceYet", {}, -1, 0, true},
        SilentPortaCase{"AfterAFirstNoteWithoutSample", {NoteCell(0, 0, 62)}, 62, 0, true},
        SilentPortaCase{"SoundingVoiceSlides", {NoteCell(0, 0, 60)}, -1, 1, false}),
    [](const ::testing::TestParamInfo<SilentPortaCase>& param) { return std::string(param.param.name); });

TEST_F(ChannelTest, CellNotes120To253ChangeNothing) {
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 120, -1), NoteCell(2, 0, 253, -1), NoteCell(3, 0, 67, -1)});
    Tick(3);
    EXPECT_EQ(Sent().playCount, 1);
    EXPECT_EQ(Sent().stopCount, 1);
    EXPECT_EQ(Sent().keyOffCount, 0);
    EXPECT_EQ(Sent().frequency, kEngineC5Speed);
    Tick();
    EXPECT_EQ(Sent().playCount, 2);
    EXPECT_EQ(Sent().frequency, NoteFrequency(67, kEngineC5Speed));
}

// Volume-column 160 sets the channel's pan to 32, for the note beside it and the notes after it; 23
// sets the note volume.
TEST_F(ChannelTest, VolumeColumnSetsVolumeOrPan) {
    song.channelPan[0] = 0;
    Play({{0, 0, 60, 1, 160, -1, -1}, {0, 1, 60, 1, 23, -1, -1}, NoteCell(1, 0, 62)});
    Tick();
    EXPECT_EQ(Sent(0).panning, SentPanning(32));
    EXPECT_EQ(Sent(1).volume, SentVolume(23));
    Tick();
    EXPECT_EQ(Sent(0).playCount, 2);
    EXPECT_EQ(Sent(0).panning, SentPanning(32));
}

struct PanCase {
    uint8_t sampleDefaultPan;
    uint8_t instrumentDefaultPan;
    int8_t separation;
    uint8_t note;
    uint8_t expectedPan;
};

TEST_F(ChannelTest, NotePanFromSampleInstrumentAndPitchPanSeparation) {
    const PanCase cases[] = {
        {0x80 | 10, 0x80, -32, 40, 10},  // the sample's pan wins and is not separated
        {32, 20, 0, 60, 20},             // the instrument's pan
        {32, 0x80, -16, 48, 56},         // below the centre: to the right with a negative separation
        {32, 0x80, -16, 72, 8},
        {32, 0x80, 16, 48, 8},
        {32, 0x80, -3, 61, 32},  // -3 / 8 truncates to 0
        {32, 0x80, 32, 100, 64},  // clamped
        {32, 0x80, 32, 0, 0},
    };
    for (const PanCase& c : cases) {
        song.samples[0].defaultPan = c.sampleDefaultPan;
        song.instruments[0].defaultPan = c.instrumentDefaultPan;
        song.instruments[0].pitchPanSeparation = c.separation;
        song.instruments[0].pitchPanCenter = 60;
        Play({NoteCell(0, 0, c.note)});
        Tick();
        EXPECT_EQ(Sent().panning, SentPanning(c.expectedPan)) << "note " << int(c.note) << " separation " << int(c.separation);
    }
}

TEST_F(ChannelTest, SurroundHeaderPanPlaysInTheCentre) {
    song.channelPan[0] = 100;
    song.instruments[0].pitchPanSeparation = 0;
    Play({NoteCell(0, 0, 60)});
    Tick();
    EXPECT_EQ(Sent().panning, 128);
}

// With a random pan variation the pan sent tells which random number the note drew. Row 0's note has
// no previous instrument, so only the choice for its own instrument draws, before the start draws the
// volume variation; row 1's note draws for the choice with the previous instrument, then for its own.
TEST_F(ChannelTest, NoteWithInstrumentChoosesTwiceAndDrawsTwice) {
    song.instruments[0].randomPan = 50;
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 62)});
    const Instrument& instrument = played->module->SongRecords().instruments[0];
    RandomGenerator random;
    const int32_t firstPan = instrument.VaryPan(random.NextByte(), kCentrePan);
    random.Next();  // the first note's volume variation
    const int32_t choiceWithPreviousInstrument = instrument.VaryPan(random.NextByte(), kCentrePan);
    const int32_t secondPan = instrument.VaryPan(random.NextByte(), kCentrePan);
    ASSERT_NE(secondPan, choiceWithPreviousInstrument) << "the draws must tell the two choices apart";
    Tick();
    EXPECT_EQ(Sent().panning, SentPanning(firstPan));
    Tick();
    EXPECT_EQ(Sent().panning, SentPanning(secondPan));
}

// Instrument 9 and sample 5 do not exist, so the first two notes start nothing; a note-map note beyond
// B-9 plays as B-9.
TEST_F(ChannelTest, NumbersThatNameNothingPlayNothing) {
    song.instruments[0].noteMap[61] = {61, 5};   // there is one sample
    song.instruments[0].noteMap[62] = {200, 1};  // a note beyond B-9
    Play({NoteCell(0, 0, 60, 9), NoteCell(1, 0, 61), NoteCell(2, 0, 62)});
    Tick();
    EXPECT_EQ(PlaysOnAllVoices(), 0) << "instrument 9";
    Tick();
    EXPECT_EQ(PlaysOnAllVoices(), 0) << "sample 5";
    Tick();
    EXPECT_EQ(PlaysOnAllVoices(), 1);
    EXPECT_EQ(Sent().frequency, NoteFrequency(kMaxNote, kEngineC5Speed));
}

TEST_F(ChannelTest, UnmappedNoteKeepsTheOldVoiceSoundingWithTheNewPitch) {
    song.instruments[0].noteMap[64] = {64, 0};
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 64, -1)});
    Tick(2);
    EXPECT_EQ(Sent().frequency, NoteFrequency(64, kEngineC5Speed));
    EXPECT_EQ(Sent().playCount, 1);
    EXPECT_EQ(PlaysOnAllVoices(), 1);
}

TEST_F(ChannelTest, SampleModePlaysThroughGeneratedInstruments) {
    song.useInstruments = false;
    song.instruments.clear();
    Play({NoteCell(0, 0, 60)});
    Tick();
    EXPECT_EQ(Sent().playCount, 1);
    EXPECT_EQ(Sent().volume, 255);
}

}  // namespace
