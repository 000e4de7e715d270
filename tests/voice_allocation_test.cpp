// Choosing voices for notes: the free-voice search, the activity test, new-note and duplicate-check
// actions, past-note actions, retriggers and the S73..S76 override.

#include <gtest/gtest.h>

#include <memory>

#include "support/engine_song.h"

namespace {


class VoiceAllocationTest : public ::testing::Test {
protected:
    VoiceAllocationTest() : song(EngineSong()) {}

    void Play(std::vector<ItCell> cells, uint16_t voices = 32) {
        module.reset();  // it gives its voices back to the old driver
        driver = std::make_unique<RecordingDriver>(voices);
        song.patterns[0].cells = std::move(cells);
        module = StartSong(*driver, song);
        ASSERT_TRUE(module);
    }

    Voice& V(int i) { return module->voices[i]; }

    ItSong song;
    std::unique_ptr<RecordingDriver> driver;
    std::unique_ptr<ItModule> module;
};

TEST_F(VoiceAllocationTest, FindFreeVoiceTakesTheFirstInactiveVoiceWithADriverVoice) {
    Play({});
    V(0).driverVoice = -1;
    V(1).active = 1;
    EXPECT_EQ(module->FindFreeVoice(), &V(2));
}

TEST_F(VoiceAllocationTest, FindFreeVoiceFallsBackToTheQuietestBackgroundVoice) {
    Play({});
    for (Voice& v : module->voices) v.active = 1;
    EXPECT_EQ(module->FindFreeVoice(), nullptr) << "active foreground voices are never taken";
    V(3).background = 1;
    V(3).fadeVolume = 500;
    V(4).background = 1;
    V(4).fadeVolume = 200;
    V(5).background = 1;
    V(5).fadeVolume = 200;
    EXPECT_EQ(module->FindFreeVoice(), &V(4)) << "of equal fades the lowest index";
    V(4).driverVoice = -1;
    EXPECT_EQ(module->FindFreeVoice(), &V(5));
    V(40).active = 0;
    EXPECT_EQ(module->FindFreeVoice(), &V(5)) << "voice 40 has no driver voice with 32 of them";
    V(9).active = 0;
    EXPECT_EQ(module->FindFreeVoice(), &V(9));
}

TEST_F(VoiceAllocationTest, FirstNotesTakeVoicesInOrderSkippingThoseWithoutDriverVoice) {
    song.channelPan[1] = 160;
    Play({NoteCell(0, 0, 60), NoteCell(0, 1, 60), NoteCell(0, 2, 60)});
    module->HandleTick();
    EXPECT_EQ(module->channels[0].voice, &V(0));
    EXPECT_EQ(module->channels[1].voice, &V(2));
    EXPECT_EQ(module->channels[2].voice, &V(3));
    EXPECT_EQ(V(2).channelIndex, 1);
}

TEST_F(VoiceAllocationTest, UpdateActiveEndsSilentVoicesAndAsksTheDriverOtherwise) {
    struct Case {
        const char* what;
        void (*set)(Voice&);
        int playing;  // the driver's answer
        int32_t expected;
    };
    const Case cases[] = {
        {"sounding", [](Voice&) {}, 1, 1},
        {"driver voice ended", [](Voice&) {}, 0, 0},
        {"faded out", [](Voice& v) { v.fadeVolume = 0; }, 1, 0},
        {"sample global volume 0", [](Voice& v) { v.sampleGlobalVolume = 0; }, 1, 0},
        {"instrument global volume 0", [](Voice& v) { v.instrumentGlobalVolume = 0; }, 1, 0},
        {"background at volume 0", [](Voice& v) { v.background = 1; v.volume = 0; }, 1, 0},
        {"foreground at volume 0", [](Voice& v) { v.volume = 0; }, 1, 1},
        {"envelope ended at 0",
         [](Voice& v) {
             v.volumeCursor.flags = ENVELOPE_ON | EnvelopeCursor::ENDED;
             v.envelopeVolume = 0;
         },
         1, 0},
        {"envelope at 0, not ended",
         [](Voice& v) {
             v.volumeCursor.flags = ENVELOPE_ON;
             v.envelopeVolume = 0;
         },
         1, 1},
    };
    for (const Case& c : cases) {
        Play({NoteCell(0, 0, 60)});
        module->HandleTick();
        Voice& v = V(0);
        driver->voices[0].playing = c.playing;
        c.set(v);
        v.UpdateActive();
        EXPECT_EQ(v.active, c.expected) << c.what;
    }
}

TEST_F(VoiceAllocationTest, NewNoteActionSendsTheOldVoiceToTheBackground) {
    song.instruments[0].newNoteAction = ACTION_NOTE_OFF;
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 62)});
    RunTicks(*module, 2);
    EXPECT_EQ(module->channels[0].voice, &V(1));
    EXPECT_EQ(V(0).background, 1);
    EXPECT_EQ(V(0).keyOn, 0);
    EXPECT_EQ(V(0).channelIndex, 0) << "a background voice remembers its channel";
    EXPECT_EQ(V(1).background, 0);
}

TEST_F(VoiceAllocationTest, ContinuedVoiceIsTakenBackWhenEveryOtherVoiceIsBusy) {
    song.instruments[0].newNoteAction = ACTION_CONTINUE;
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 62)}, 1);
    RunTicks(*module, 2);
    EXPECT_EQ(module->channels[0].voice, &V(0));
    EXPECT_EQ(V(0).note, 62);
    EXPECT_EQ(V(0).background, 0);
    EXPECT_EQ(driver->voices[0].playCount, 2);
}

TEST_F(VoiceAllocationTest, The33rdNoteTakesAnInactiveVoiceOrIsDropped) {
    std::vector<ItCell> cells;
    for (int ch = 0; ch < 32; ++ch) cells.push_back(NoteCell(0, ch, 60));
    cells.push_back(NoteCell(1, 32, 60));
    cells.push_back(NoteCell(2, 33, 60));
    Play(cells);
    RunTicks(*module, 2);
    EXPECT_EQ(module->channels[32].voice, nullptr) << "all 32 are active foreground voices";
    for (int i = 0; i < 32; ++i) EXPECT_EQ(driver->voices[i].playCount, 1);
    driver->voices[7].playing = 0;
    module->HandleTick();
    EXPECT_EQ(module->channels[33].voice, &V(7));
    EXPECT_EQ(module->channels[7].voice, nullptr) << "the voice left the channel that had kept it";
    EXPECT_EQ(driver->voices[7].playCount, 2);
}

struct DuplicateCase {
    const char* what;
    uint8_t type;
    uint8_t action;
    int secondNote;
    int expectedVoice;     // the voice that plays the second note
    uint8_t secondSample = 1;  // the sample the instrument maps the second note to
};

std::ostream& operator<<(std::ostream& out, const DuplicateCase& c) { return out << c.what; }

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
    RunTicks(*module, 2);
    const int other = 1 - c.expectedVoice;
    EXPECT_EQ(driver->voices[c.expectedVoice].lastPlay.sampleHandle, c.secondSample - 1) << c.what;
    EXPECT_EQ(driver->voices[c.expectedVoice].playCount, c.expectedVoice == 0 ? 2 : 1) << c.what;
    EXPECT_EQ(driver->voices[other].playCount, c.expectedVoice == 0 ? 0 : 1) << c.what;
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
                      DuplicateCase{"unknown action", DUPLICATE_CHECK_NOTE, 3, 60, 1}));

TEST_F(VoiceAllocationTest, DuplicateNoteOffReleasesTheOldVoice) {
    song.instruments[0].newNoteAction = ACTION_CONTINUE;
    song.instruments[0].duplicateCheckType = 1;
    song.instruments[0].duplicateCheckAction = 1;
    Play({NoteCell(0, 0, 60), NoteCell(1, 0, 60)});
    RunTicks(*module, 2);
    EXPECT_EQ(V(0).keyOn, 0);
    EXPECT_EQ(V(0).background, 1);
    EXPECT_EQ(V(0).active, 1);
}

TEST_F(VoiceAllocationTest, PastNoteActionsReachOnlyTheChannelsActiveBackgroundVoices) {
    Play({});
    for (int i = 0; i < 4; ++i) {
        V(i).active = 1;
        V(i).background = 1;
        V(i).channelIndex = 2;
        V(i).keyOn = 1;
    }
    V(1).background = 0;
    V(2).channelIndex = 3;
    V(3).active = 0;
    for (Voice& v : module->voices) v.PastNoteAction(2, 0);
    EXPECT_EQ(V(0).stopPending, 1);
    EXPECT_EQ(V(0).active, 0);
    EXPECT_EQ(V(1).stopPending, 0) << "foreground";
    EXPECT_EQ(V(2).stopPending, 0) << "another channel";
    EXPECT_EQ(V(3).stopPending, 0) << "inactive";
    V(4).active = V(4).background = V(4).keyOn = 1;
    V(4).channelIndex = 2;
    V(4).PastNoteAction(2, 1);
    EXPECT_EQ(V(4).keyOn, 0);
    V(4).PastNoteAction(2, 2);
    EXPECT_EQ(V(4).fading, 1);
    V(4).keyOn = 1;
    V(4).fading = 0;
    V(4).PastNoteAction(2, 3);
    EXPECT_EQ(V(4).keyOn, 1);
    EXPECT_EQ(V(4).fading, 0);
    EXPECT_EQ(V(4).stopPending, 0);
}

TEST_F(VoiceAllocationTest, RetriggerRebindsTheForegroundVoiceOrStartsNothing) {
    song.instruments[0].duplicateCheckType = 3;
    Play({NoteCell(0, 0, 60)});
    Channel& channel = module->channels[0];
    channel.instrumentNumber = 1;
    channel.sampleNumber = 1;
    channel.trigger = channel.retriggered = 1;
    channel.BindTriggeredVoice(0);
    EXPECT_EQ(channel.voice, nullptr) << "no voice, nothing starts";
    EXPECT_EQ(channel.trigger, 0);
    module->HandleTick();
    Voice& v = V(0);
    ASSERT_EQ(channel.voice, &v);
    v.UpdateVoice();
    channel.trigger = channel.retriggered = 1;
    channel.BindTriggeredVoice(0);
    EXPECT_EQ(channel.voice, &v);
    EXPECT_EQ(v.startPending, 1);
    EXPECT_EQ(v.background, 0) << "no new-note action or duplicate check";
    EXPECT_EQ(v.stopPending, 0);
}

TEST_F(VoiceAllocationTest, S73ToS76OverrideTheNewNoteActionFromTheRowsSecondTick) {
    song.speed = 2;
    Play({{0, 0, 60, 1, -1, CMD_SPECIAL, 0x75}, CommandCell(2, 0, CMD_SPECIAL, 0x73)});
    module->HandleTick();
    EXPECT_EQ(V(0).newNoteAction, ACTION_CUT) << "the start copies the instrument's action after the override";
    module->HandleTick();
    EXPECT_EQ(V(0).newNoteAction, ACTION_NOTE_OFF);
    RunTicks(*module, 3);  // row 1, then row 2's first tick
    EXPECT_EQ(V(0).newNoteAction, ACTION_CUT);
}

TEST_F(VoiceAllocationTest, OverrideNeedsInstrumentModeAndAForegroundVoice) {
    song.useInstruments = false;
    song.instruments.clear();
    song.speed = 2;
    Play({{0, 0, 60, 1, -1, CMD_SPECIAL, 0x75}});
    RunTicks(*module, 2);
    EXPECT_EQ(V(0).newNoteAction, ACTION_CUT);
}

}  // namespace
