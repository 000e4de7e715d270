// Row events, the choice of sample, pitch and pan from the note map, and the hand-over to the voice.

#include <gtest/gtest.h>

#include <memory>

#include "player/tables.h"
#include "support/engine_song.h"

namespace {


class ChannelTest : public ::testing::Test {
protected:
    ChannelTest() : song(EngineSong()) {}

    // Starts the song with the cells of pattern 0.
    void Play(std::vector<ItCell> cells) {
        song.patterns[0].cells = std::move(cells);
        module = StartSong(driver, song);
        ASSERT_TRUE(module);
    }

    Channel& Channel0() { return module->channels[0]; }

    ItSong song;
    RecordingDriver driver;
    std::unique_ptr<ItModule> module;
};

TEST_F(ChannelTest, NoteStartsOnAVoiceAndHandsItsValuesOver) {
    song.channelVolume[0] = 50;
    Play({{0, 0, 72, 1, 40, -1, -1}});
    module->HandleTick();
    Voice* v = Channel0().voice;
    ASSERT_EQ(v, &module->voices[0]);
    EXPECT_EQ(v->note, 72);
    EXPECT_EQ(v->sampleNumber, 1);
    EXPECT_EQ(v->volume, 40);
    EXPECT_EQ(v->channelVolume, 50);
    EXPECT_EQ(v->pitch, notePitchTable[72]);
    EXPECT_EQ(driver.voices[0].playCount, 1);
    EXPECT_EQ(driver.voices[0].frequency, 2 * 8363);
    Channel0().volume = 12;
    module->HandleTick();
    EXPECT_EQ(v->volume, 12) << "the hand-over runs on every tick";
}

TEST_F(ChannelTest, NoteOffReleasesAndStartsTheFadeInTheSameTick) {
    song.instruments[0].fadeOut = 64;
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, NOTE_OFF, -1)});
    RunTicks(*module, 2);
    const Voice& v = module->voices[0];
    EXPECT_EQ(v.keyOn, 0);
    EXPECT_EQ(v.fading, 1);
    EXPECT_EQ(v.fadeVolume, 1024 - 64);
    EXPECT_FALSE(driver.voices[0].keyHeld);
}

TEST_F(ChannelTest, NoteCutStopsTheVoiceWhichTheNextNoteReuses) {
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, NOTE_CUT, -1), NoteCell(2, 0, 64)});
    RunTicks(*module, 2);
    EXPECT_EQ(module->voices[0].active, 0);
    EXPECT_EQ(driver.voices[0].stopCount, 2) << "one stop before the play, one for the cut";
    EXPECT_EQ(Channel0().voice, &module->voices[0]);
    module->HandleTick();
    EXPECT_EQ(Channel0().voice, &module->voices[0]);
    EXPECT_EQ(driver.voices[0].playCount, 2);
    EXPECT_EQ(driver.voices[1].playCount, 0);
}

TEST_F(ChannelTest, InstrumentAloneRestartsTheNoteAndResetsCounters) {
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, -1, 1)});
    module->HandleTick();
    Channel0().vibratoPosition = 9;
    Channel0().tremoloPosition = 9;
    Channel0().tremorCounter = 9;
    Channel0().retriggerCounter = 9;
    Channel0().volume = 3;
    module->HandleTick();
    EXPECT_EQ(Channel0().vibratoPosition, 0);
    EXPECT_EQ(Channel0().tremoloPosition, 0);
    EXPECT_EQ(Channel0().tremorCounter, 0);
    EXPECT_EQ(Channel0().retriggerCounter, 0);
    EXPECT_EQ(Channel0().volume, 64) << "the sample's default volume";
    EXPECT_EQ(Channel0().note, 60);
    EXPECT_EQ(driver.voices[0].playCount + driver.voices[1].playCount, 2);
}

TEST_F(ChannelTest, TonePortamentoTargetsTheMappedNoteWithoutRestarting) {
    song.instruments[0].noteMap[62] = {50, 1};
    Play({NoteCell(0, 0, 60), {1, 0, 62, -1, -1, CMD_TONE_PORTAMENTO, 0x20}});
    RunTicks(*module, 2);
    EXPECT_EQ(Channel0().portaTarget, notePitchTable[50]);
    EXPECT_EQ(Channel0().note, 60);
    EXPECT_EQ(driver.voices[0].playCount, 1);
}

TEST_F(ChannelTest, TonePortamentoToAnUnmappedNoteClearsTargetAndParameter) {
    song.instruments[0].noteMap[62] = {62, 0};
    Play({NoteCell(0, 0, 60), {1, 0, 62, -1, -1, CMD_TONE_PORTAMENTO, 0x20}});
    module->HandleTick();
    Channel0().portaTarget = 1234;
    module->HandleTick();
    EXPECT_EQ(Channel0().portaTarget, 0u);
    EXPECT_EQ(Channel0().cell.parameter, 0);
    EXPECT_EQ(Channel0().pitchSlideMemory, 0) << "the command saw no parameter";
    EXPECT_EQ(driver.voices[0].playCount, 1);
}

TEST_F(ChannelTest, CellNotes120To253ChangeNothing) {
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 120, -1), NoteCell(2, 0, 253, -1), NoteCell(3, 0, 67, -1)});
    RunTicks(*module, 3);
    EXPECT_EQ(Channel0().note, 60);
    EXPECT_EQ(driver.voices[0].playCount, 1);
    EXPECT_EQ(module->voices[0].keyOn, 1);
    module->HandleTick();
    EXPECT_EQ(Channel0().note, 67);
    EXPECT_EQ(Channel0().voice->note, 67);
}

TEST_F(ChannelTest, VolumeColumnSetsVolumeOrPan) {
    Play({{0, 0, 60, 1, 160, -1, -1}, {0, 1, 60, 1, 23, -1, -1}});
    module->HandleTick();
    EXPECT_EQ(Channel0().channelPan, 32);
    EXPECT_EQ(Channel0().pan, 32);
    EXPECT_EQ(module->channels[1].volume, 23);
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
        Play({NoteCell(0, 0, c.note, -1)});
        module->channels[0].instrumentNumber = 1;
        module->HandleTick();
        EXPECT_EQ(Channel0().pan, c.expectedPan) << "note " << int(c.note) << " separation " << int(c.separation);
    }
}

TEST_F(ChannelTest, SurroundHeaderPanPlaysInTheCentre) {
    song.channelPan[0] = 100;
    song.instruments[0].pitchPanSeparation = 0;
    Play({NoteCell(0, 0, 60)});
    module->HandleTick();
    EXPECT_EQ(Channel0().pan, 32);
    EXPECT_EQ(driver.voices[0].panning, 128);
}

TEST_F(ChannelTest, NoteWithInstrumentChoosesTwiceAndDrawsTwice) {
    song.instruments[0].randomPan = 50;
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 62)});
    RandomGenerator expected = module->random;
    module->HandleTick();
    expected.Next();  // without a previous instrument the first choice stops before VaryPan
    expected.Next();  // VaryVolume as the voice starts
    EXPECT_EQ(module->random.Next(), expected.Next());
    expected = module->random;
    module->HandleTick();
    for (int i = 0; i < 3; ++i) expected.Next();  // VaryPan twice, then VaryVolume
    EXPECT_EQ(module->random.Next(), expected.Next());
}

TEST_F(ChannelTest, NumbersThatNameNothingPlayNothing) {
    song.instruments[0].noteMap[61] = {61, 5};   // there is one sample
    song.instruments[0].noteMap[62] = {200, 1};  // a note beyond B-9
    Play({NoteCell(0, 0, 60, 9), NoteCell(1, 0, 61), NoteCell(2, 0, 62)});
    module->HandleTick();
    EXPECT_EQ(Channel0().voice, nullptr) << "instrument 9 does not exist";
    EXPECT_EQ(Channel0().trigger, 0);
    module->HandleTick();
    EXPECT_EQ(Channel0().sampleNumber, 0) << "sample 5 does not exist";
    EXPECT_EQ(Channel0().voice, nullptr);
    module->HandleTick();
    ASSERT_NE(Channel0().voice, nullptr);
    EXPECT_EQ(Channel0().pitch, notePitchTable[119]);
    for (const RecordedVoice& voice : driver.voices) EXPECT_LE(voice.playCount, 1);
}

TEST_F(ChannelTest, UnmappedNoteKeepsTheOldVoiceSoundingWithTheNewPitch) {
    song.instruments[0].noteMap[64] = {64, 0};
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 64, -1)});
    RunTicks(*module, 2);
    ASSERT_EQ(Channel0().voice, &module->voices[0]);
    EXPECT_EQ(module->voices[0].pitch, notePitchTable[64]);
    EXPECT_EQ(driver.voices[0].playCount, 1);
}

TEST_F(ChannelTest, SampleModePlaysThroughGeneratedInstruments) {
    song.useInstruments = false;
    song.instruments.clear();
    Play({NoteCell(0, 0, 60)});
    module->HandleTick();
    EXPECT_EQ(driver.voices[0].playCount, 1);
    EXPECT_EQ(driver.voices[0].volume, 255);
}

}  // namespace
