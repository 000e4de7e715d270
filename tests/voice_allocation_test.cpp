// Choosing voices for notes: the free-voice search, the activity test, new-note and duplicate-check
// actions, past-note actions, retriggers and the S73..S76 override, read off which driver voice plays
// each note and what the older notes are sent. The songs run at speed 1 unless a case says otherwise,
// so a cell on row n acts on tick n.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "player/voice_allocation.h"
#include "support/case_name.h"
#include "support/effect_song.h"
#include "support/voice_song.h"

namespace {

class VoiceAllocationTest : public ::testing::Test {
protected:
    VoiceAllocationTest() : song(EngineSong()) {}

    void Play(std::vector<ItCell> cells, uint16_t voices = 32) {
        song.patterns[0].cells = std::move(cells);
        played = std::make_unique<SongOnDriver>(song, voices);
        ASSERT_TRUE(played->module);
    }

    void Tick(int count = 1) { played->Tick(count); }
    RecordedVoice& Sent(int voice) { return played->Sent(voice); }

    // The driver voice that the next tick starts a note on, or -1 when it starts none.
    int StartedOnNextTick() {
        std::vector<int32_t> before;
        for (const RecordedVoice& voice : played->driver.voices) before.push_back(voice.playCount);
        Tick();
        for (size_t i = 0; i < before.size(); ++i)
            if (played->driver.voices[i].playCount != before[i]) return int(i);
        return -1;
    }

    ItSong song;
    std::unique_ptr<SongOnDriver> played;
};

// Voice 0 has no driver voice (its channel's pan byte is 160): channel 0's note takes voice 1, on
// driver voice 0; channel 1's note passes the active voice 1 and takes voice 2, on driver voice 1.
TEST_F(VoiceAllocationTest, FindFreeVoiceTakesTheFirstInactiveVoiceWithADriverVoice) {
    song.channelPan[0] = 160;
    Play({NoteCell(0, 0, 60), NoteCell(1, 1, 62)});
    Tick(2);
    EXPECT_EQ(Sent(0).playCount, 1);
    EXPECT_EQ(Sent(0).frequency, NoteFrequency(60, kEngineC5Speed));
    EXPECT_EQ(Sent(1).playCount, 1);
    EXPECT_EQ(Sent(1).frequency, NoteFrequency(62, kEngineC5Speed));
}

struct FallbackCase {
    const char* name;
    std::vector<ItCell> cells;  // the last one is the note whose voice is looked for
    int expectedVoice;          // the driver voice that plays it, -1 = none
};

std::ostream& operator<<(std::ostream& out, const FallbackCase& c) { return out << c.name; }

class FallbackTest : public VoiceAllocationTest, public ::testing::WithParamInterface<FallbackCase> {};

// Four driver voices, all busy when the last note comes; the voices beyond them are free but have no
// driver voice. The instrument fades old notes out, 64 a tick, as background voices.
TEST_P(FallbackTest, FindFreeVoiceFallsBackToTheQuietestBackgroundVoice) {
    const FallbackCase& c = GetParam();
    song.instruments[0].newNoteAction = ACTION_NOTE_FADE;
    song.instruments[0].fadeOut = 64;
    Play(c.cells, 4);
    const ItCell last = c.cells.back();
    Tick(last.row);
    EXPECT_EQ(StartedOnNextTick(), c.expectedVoice);
    if (c.expectedVoice >= 0) {
        EXPECT_EQ(Sent(c.expectedVoice).frequency, NoteFrequency(last.note, kEngineC5Speed));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Voices, FallbackTest,
    ::testing::Values(
        // Channel 1's old note (voice 1) fades from row 1, channel 0's (voice 0) from row 2.
        FallbackCase{"TheQuietest",
                     {NoteCell(0, 0, 60), NoteCell(0, 1, 61), NoteCell(1, 1, 62), NoteCell(2, 0, 63), NoteCell(3, 2, 64)},
                     1},
        FallbackCase{"OfEqualFadesTheLowestIndex",
                     {NoteCell(0, 0, 60), NoteCell(0, 1, 61), NoteCell(1, 0, 62), NoteCell(1, 1, 63), NoteCell(2, 2, 64)},
                     0},
        FallbackCase{"ActiveForegroundVoicesAreNeverTaken",
                     {NoteCell(0, 0, 60), NoteCell(0, 1, 61), NoteCell(0, 2, 62), NoteCell(0, 3, 63), NoteCell(1, 4, 64)},
                     -1}),
    CaseName());

// No song binds a voice that has no driver voice, so this one is set up by hand.
TEST_F(VoiceAllocationTest, FindFreeVoiceSkipsBackgroundVoicesWithoutDriverVoice) {
    Play({});
    PlaybackState state = played->module->State();
    for (Voice& v : state.voices) v.active = 1;
    state.voices[4].background = 1;
    state.voices[4].fadeVolume = 200;
    state.voices[4].driverVoice = -1;
    state.voices[5].background = 1;
    state.voices[5].fadeVolume = 300;
    EXPECT_EQ(FindFreeVoice(state.voices, state.voiceCount), &state.voices[5]);
}

// Voice 1 has no driver voice: channels 0, 1 and 2 play on voices 0, 2 and 3, which have driver voices
// 0, 1 and 2.
TEST_F(VoiceAllocationTest, FirstNotesTakeVoicesInOrderSkippingThoseWithoutDriverVoice) {
    song.channelPan[1] = 160;
    Play({NoteCell(0, 0, 60), NoteCell(0, 1, 62), NoteCell(0, 2, 64)});
    Tick();
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(Sent(channel).playCount, 1) << "channel " << channel;
        EXPECT_EQ(Sent(channel).frequency, NoteFrequency(60 + 2 * channel, kEngineC5Speed)) << "channel " << channel;
    }
    EXPECT_EQ(Sent(3).playCount, 0);
}

struct ActivityCase {
    const char* what;
    std::function<void(ItSong&)> change;
    std::vector<ItCell> cells;  // the last one, on row 4, is the note that looks for a voice
    bool driverVoiceEnds;       // the driver reports voice 0 stopped after the first tick
    int expectedVoice;          // driver voice 0 again when the old note is no longer active
};

// The instrument's new-note action is continue: a new note leaves an active old note sounding and
// takes another voice, while an inactive one is bound again. A note on a later row sees the activity
// test of its own tick.
TEST_F(VoiceAllocationTest, UpdateActiveEndsSilentVoicesAndAsksTheDriverOtherwise) {
    const auto same = [](ItSong&) {};
    const std::vector<ItCell> twoNotes = {NoteCell(0, 0, 60), NoteCell(4, 0, 62)};
    const ActivityCase cases[] = {
        {"sounding", same, twoNotes, false, 1},
        {"driver voice ended", same, twoNotes, true, 0},
        {"faded out", [](ItSong& s) { s.instruments[0].fadeOut = 1024; },
         {NoteCell(0, 0, 60), NoteCell(1, 0, NOTE_OFF, -1), NoteCell(4, 0, 62)}, false, 0},
        {"sample global volume 0", [](ItSong& s) { s.samples[0].globalVolume = 0; }, twoNotes, false, 0},
        {"instrument global volume 0", [](ItSong& s) { s.instruments[0].globalVolume = 0; }, twoNotes, false, 0},
        {"foreground at volume 0", same, {{0, 0, 60, 1, 0, -1, -1}, NoteCell(4, 0, 62)}, false, 1},
        // Channel 0's second note sends the first, at volume 0, to the background; voice 2 is free.
        {"background at volume 0", same, {{0, 0, 60, 1, 0, -1, -1}, NoteCell(1, 0, 61), NoteCell(4, 1, 62)}, false, 0},
        {"envelope ended at 0",
         [](ItSong& s) {
             s.instruments[0].volumeEnvelope.flags = ENVELOPE_ON;
             s.instruments[0].volumeEnvelope.nodes = {{64, 0}, {0, 2}};
         },
         twoNotes, false, 0},
        {"envelope at 0, not ended",
         [](ItSong& s) {
             s.instruments[0].volumeEnvelope.flags = ENVELOPE_ON;
             s.instruments[0].volumeEnvelope.nodes = {{0, 0}, {0, 10}};
         },
         twoNotes, false, 1},
    };
    for (const ActivityCase& c : cases) {
        song = EngineSong();
        song.instruments[0].newNoteAction = ACTION_CONTINUE;
        c.change(song);
        Play(c.cells);
        Tick();
        if (c.driverVoiceEnds) Sent(0).playing = 0;
        Tick(3);
        EXPECT_EQ(StartedOnNextTick(), c.expectedVoice) << c.what;
    }
}

// Note off as the new-note action: the old note goes on, released, on its own driver voice, and no
// longer follows its channel (row 2's volume reaches only the new note), which it still belongs to
// (row 3's S70 of channel 0 cuts it).
TEST_F(VoiceAllocationTest, NewNoteActionSendsTheOldVoiceToTheBackground) {
    song.instruments[0].newNoteAction = ACTION_NOTE_OFF;
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 62), {2, 0, -1, -1, 32, -1, -1}, CommandCell(3, 0, CMD_SPECIAL, 0x70)});
    Tick(2);
    EXPECT_EQ(Sent(1).playCount, 1);
    EXPECT_EQ(Sent(1).frequency, NoteFrequency(62, kEngineC5Speed));
    EXPECT_FALSE(Sent(0).keyHeld);
    EXPECT_EQ(Sent(0).frequency, NoteFrequency(60, kEngineC5Speed));
    Tick();
    EXPECT_EQ(Sent(1).volume, SentVolume(32));
    EXPECT_EQ(Sent(0).volume, 255);
    EXPECT_EQ(Sent(0).stopCount, 1) << "only the stop before its start";
    Tick();
    EXPECT_EQ(Sent(0).stopCount, 2) << "a background voice of channel 0";
    EXPECT_EQ(Sent(1).stopCount, 1);
}

// One driver voice, new-note action continue: the second note takes the old note's voice back and is
// the channel's foreground note (its pitch reaches the driver).
TEST_F(VoiceAllocationTest, ContinuedVoiceIsTakenBackWhenEveryOtherVoiceIsBusy) {
    song.instruments[0].newNoteAction = ACTION_CONTINUE;
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 62)}, 1);
    Tick(2);
    EXPECT_EQ(Sent(0).playCount, 2);
    EXPECT_EQ(Sent(0).frequency, NoteFrequency(62, kEngineC5Speed));
}

// 32 driver voices hold 32 notes: the 33rd is dropped. Once driver voice 7 stops, the next note takes
// it, and it leaves channel 7, which had kept it: channel 7's note off no longer reaches it.
TEST_F(VoiceAllocationTest, The33rdNoteTakesAnInactiveVoiceOrIsDropped) {
    std::vector<ItCell> cells;
    for (int ch = 0; ch < 32; ++ch) cells.push_back(NoteCell(0, ch, 60));
    cells.push_back(NoteCell(1, 32, 60));
    cells.push_back(NoteCell(2, 33, 64));
    cells.push_back(NoteCell(3, 7, NOTE_OFF, -1));
    Play(cells);
    Tick(2);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(Sent(i).playCount, 1) << "all 32 are active foreground voices";
    Sent(7).playing = 0;
    Tick();
    EXPECT_EQ(Sent(7).playCount, 2);
    EXPECT_EQ(Sent(7).frequency, NoteFrequency(64, kEngineC5Speed));
    Tick();
    EXPECT_TRUE(Sent(7).keyHeld);
    EXPECT_EQ(Sent(7).keyOffCount, 0);
}

struct DuplicateCase {
    const char* name;
    uint8_t type;
    uint8_t action;
    int secondNote;
    int expectedVoice;     // the voice that plays the second note
    uint8_t secondSample = 1;  // the sample the instrument maps the second note to
};

std::ostream& operator<<(std::ostream& out, const DuplicateCase& c) { return out << c.name; }

class DuplicateCheckTest : public VoiceAllocationTest, public ::testing::WithParamInterface<DuplicateCase> {};

// The new-note action is continue, so without a duplicate check the second note gets voice 1.
TEST_P(DuplicateCheckTest, ActsOnTheChannelsMatchingVoices) {
    const DuplicateCase& c = GetParam();
    song.instruments[0].newNoteAction = ACTION_CONTINUE;
    song.instruments[0].duplicateCheckType = c.type;
    song.instruments[0].duplicateCheckAction = c.action;
    song.samples.push_back(song.samples[0]);
    song.instruments[0].noteMap[size_t(c.secondNote)].sample = c.secondSample;
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, c.secondNote)});
    Tick(2);
    const int other = 1 - c.expectedVoice;
    EXPECT_EQ(Sent(c.expectedVoice).lastPlay.sampleHandle, c.secondSample - 1) << c.name;
    EXPECT_EQ(Sent(c.expectedVoice).playCount, c.expectedVoice == 0 ? 2 : 1) << c.name;
    EXPECT_EQ(Sent(other).playCount, c.expectedVoice == 0 ? 0 : 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, DuplicateCheckTest,
    ::testing::Values(DuplicateCase{"none", DUPLICATE_CHECK_NONE, 0, 60, 1},
                      DuplicateCase{"same note cut: the cut voice is bound again", DUPLICATE_CHECK_NOTE, 0, 60, 0},
                      DuplicateCase{"other note", DUPLICATE_CHECK_NOTE, 0, 62, 1},
                      DuplicateCase{"same sample", DUPLICATE_CHECK_SAMPLE, 0, 62, 0},
                      DuplicateCase{"other sample", DUPLICATE_CHECK_SAMPLE, 0, 62, 1, 2},
                      DuplicateCase{"same instrument, other sample", DUPLICATE_CHECK_INSTRUMENT, 0, 62, 0, 2},
                      DuplicateCase{"note off keeps it sounding", DUPLICATE_CHECK_NOTE, 1, 60, 1},
                      DuplicateCase{"note fade keeps it sounding", DUPLICATE_CHECK_NOTE, 2, 60, 1},
                      DuplicateCase{"unknown action", DUPLICATE_CHECK_NOTE, 3, 60, 1}),
    CaseName());

// The duplicate note off releases the old note, which stays active (the new note takes another voice)
// and is a background voice (row 2's volume reaches only the new note).
TEST_F(VoiceAllocationTest, DuplicateNoteOffReleasesTheOldVoice) {
    song.instruments[0].newNoteAction = ACTION_CONTINUE;
    song.instruments[0].duplicateCheckType = DUPLICATE_CHECK_NOTE;
    song.instruments[0].duplicateCheckAction = 1;
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 60), {2, 0, -1, -1, 32, -1, -1}});
    Tick(3);
    EXPECT_FALSE(Sent(0).keyHeld);
    EXPECT_EQ(Sent(0).stopCount, 1);
    EXPECT_EQ(Sent(0).volume, 255);
    EXPECT_EQ(Sent(1).playCount, 1);
    EXPECT_TRUE(Sent(1).keyHeld);
    EXPECT_EQ(Sent(1).volume, SentVolume(32));
}

struct PastNoteCase {
    uint8_t parameter;
    bool cuts;
    bool releases;
    bool fades;
};

// New-note action continue, fade-out 128. Channel 2's notes on rows 0, 1 and 2 leave voices 0 and 2 in
// the background and voice 4 in the foreground; driver voice 2 then reports stopped, so voice 2 is no
// longer active. Channel 3's notes leave voice 1 in the background and voice 3 in the foreground. Only
// voice 0, an active background voice of channel 2, feels channel 2's S7x on row 3.
TEST_F(VoiceAllocationTest, PastNoteActionsReachOnlyTheChannelsActiveBackgroundVoices) {
    const PastNoteCase cases[] = {
        {0x70, true, false, false}, {0x71, false, true, false}, {0x72, false, false, true}, {0x73, false, false, false}};
    for (const PastNoteCase& c : cases) {
        song = EngineSong();
        song.instruments[0].newNoteAction = ACTION_CONTINUE;
        song.instruments[0].fadeOut = 128;
        Play({NoteCell(0, 2, 60), NoteCell(0, 3, 60), NoteCell(1, 2, 62), NoteCell(1, 3, 62), NoteCell(2, 2, 64),
              CommandCell(3, 2, CMD_SPECIAL, c.parameter)});
        Tick(3);
        Sent(2).playing = 0;
        Tick(2);
        VolumeFactors fadedOnce;
        fadedOnce.fade = 1024 - 128;
        EXPECT_EQ(Sent(0).stopCount, c.cuts ? 2 : 1) << std::hex << int(c.parameter);
        EXPECT_EQ(Sent(0).keyHeld, !c.releases) << std::hex << int(c.parameter);
        // Without a volume envelope a released note fades as well.
        if (!c.cuts) {
            EXPECT_EQ(Sent(0).volume, c.fades || c.releases ? SentVolumeOf(fadedOnce) : 255) << std::hex << int(c.parameter);
        }
        for (int untouched : {1, 2, 3, 4}) {
            EXPECT_EQ(Sent(untouched).stopCount, 1) << std::hex << int(c.parameter) << " voice " << untouched;
            EXPECT_TRUE(Sent(untouched).keyHeld) << std::hex << int(c.parameter) << " voice " << untouched;
            EXPECT_EQ(Sent(untouched).volume, 255) << std::hex << int(c.parameter) << " voice " << untouched;
        }
    }
}

// A retrigger restarts the channel's foreground voice in place, without a duplicate check or a
// new-note action (either would move the note to voice 1, and the duplicate check would release
// the old one); a channel without a foreground voice starts nothing, even with a voice free.
TEST_F(VoiceAllocationTest, RetriggerRebindsTheForegroundVoiceOrStartsNothing) {
    song.speed = 3;
    song.instruments[0].newNoteAction = ACTION_CONTINUE;
    song.instruments[0].duplicateCheckType = DUPLICATE_CHECK_INSTRUMENT;
    song.instruments[0].duplicateCheckAction = 1;
    Play({{0, 0, 60, 1, -1, CMD_RETRIGGER, 0x02}});
    Tick(3);
    EXPECT_EQ(Sent(0).playCount, 2) << "Q02 restarts the note on its row's third tick";
    EXPECT_EQ(Sent(0).keyOffCount, 0);
    EXPECT_EQ(Sent(1).playCount, 0);

    // One driver voice: channel 1's note on row 1 is dropped, channel 0's note is cut on row 2, and
    // channel 1's Q on row 3 finds no voice of its own.
    song = EngineSong();
    Play({NoteCell(0, 0, 60), NoteCell(1, 1, 62), NoteCell(2, 0, NOTE_CUT, -1), CommandCell(3, 1, CMD_RETRIGGER, 0)}, 1);
    Tick(4);
    EXPECT_EQ(Sent(0).playCount, 1) << "no voice, nothing starts";
    EXPECT_EQ(Sent(0).stopCount, 2);
}

struct OverrideCase {
    const char* name;
    uint8_t speed;
    std::vector<ItCell> cells;  // the last one is the new note
    int newNoteVoice;           // driver voice 0 again when the old note was cut
    bool oldKeyHeld;
};

std::ostream& operator<<(std::ostream& out, const OverrideCase& c) { return out << c.name; }

class NewNoteActionOverride : public VoiceAllocationTest, public ::testing::WithParamInterface<OverrideCase> {};

// The instrument's new-note action is continue; the override shows in what the next note does to the
// old one. The start copies the instrument's action after the channel step, so an override beside
// the note takes effect from the row's second tick.
TEST_P(NewNoteActionOverride, S73ToS76TakeEffectFromTheRowsSecondTick) {
    const OverrideCase& c = GetParam();
    song.speed = c.speed;
    song.instruments[0].newNoteAction = ACTION_CONTINUE;
    Play(c.cells);
    Tick(c.cells.back().row * c.speed);
    EXPECT_EQ(StartedOnNextTick(), c.newNoteVoice);
    EXPECT_EQ(Sent(0).keyHeld, c.oldKeyHeld);
}

INSTANTIATE_TEST_SUITE_P(
    Overrides, NewNoteActionOverride,
    ::testing::Values(
        OverrideCase{"AtSpeed1TheInstrumentsActionStays", 1, {{0, 0, 60, 1, -1, CMD_SPECIAL, 0x75}, NoteCell(1, 0, 62)}, 1,
                     true},
        OverrideCase{"NoteOffFromTheSecondTick", 2, {{0, 0, 60, 1, -1, CMD_SPECIAL, 0x75}, NoteCell(1, 0, 62)}, 1, false},
        OverrideCase{"CutOnARowWithoutNote",
                     1,
                     {NoteCell(0, 0, 60), CommandCell(1, 0, CMD_SPECIAL, 0x73), NoteCell(2, 0, 62)},
                     0,
                     true}),
    CaseName());

// In sample mode the generated instruments cut old notes, and S75 does not change that.
TEST_F(VoiceAllocationTest, OverrideNeedsInstrumentModeAndAForegroundVoice) {
    song.useInstruments = false;
    song.instruments.clear();
    song.speed = 2;
    Play({{0, 0, 60, 1, -1, CMD_SPECIAL, 0x75}, NoteCell(1, 0, 62)});
    Tick(2);
    EXPECT_EQ(StartedOnNextTick(), 0);
}

}  // namespace
