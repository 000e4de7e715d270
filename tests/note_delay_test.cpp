// Note delay (SDx) and note cut (SCx) by the tracker's rules, tick by tick: when the cell's note starts,
// when its volume column acts, when the note is cut, and what an instrument number alone does after a
// cut. Read off what voice 0 of the recording driver counts and holds.

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"
#include "support/effect_song.h"
#include "support/voice_song.h"

namespace {

ItCell Special(int row, int channel, int parameter) { return CommandCell(row, channel, CommandLetter('S'), parameter); }
ItCell NoteCutCell(int row) { return ItCell{row, 0, NOTE_CUT, -1, -1, -1, -1}; }
ItCell DelayedNote(int row, int delay, int volume = -1) {
    return NoteOnRow(row, kNoteC5, volume, CommandLetter('S'), 0xD0 | delay);
}

// What voice 0 holds after each of the first `ticks` ticks.
std::vector<RecordedVoice> Sent(const ItSong& song, int ticks, Playback playback) {
    return SongOnDriver(song, 32, playback).EachTick(ticks);
}

std::vector<int64_t> Starts(const std::vector<RecordedVoice>& sent) { return Each(sent, &RecordedVoice::playCount); }
// A cut stops the voice without starting it again; each start stops it once first.
std::vector<int64_t> Cuts(const std::vector<RecordedVoice>& sent) {
    std::vector<int64_t> cuts;
    for (const RecordedVoice& voice : sent) cuts.push_back(voice.stopCount - voice.playCount);
    return cuts;
}

struct DelayCase {
    const char* name;
    uint8_t speed;
    std::vector<ItCell> cells;
    std::vector<int64_t> starts;  // the notes started so far, after each tick, by the tracker's rules
};

std::ostream& operator<<(std::ostream& out, const DelayCase& c) { return out << c.name; }

class NoteDelayTest : public testing::TestWithParam<DelayCase> {};

TEST_P(NoteDelayTest, StartsTheNoteOnItsTick) {
    const DelayCase& c = GetParam();
    ItSong song = EffectSong(c.speed);
    song.patterns[0].cells = c.cells;
    EXPECT_EQ(Starts(Sent(song, int(c.starts.size()), Playback::Tracker)), c.starts);
}

INSTANTIATE_TEST_SUITE_P(
    Delays, NoteDelayTest,
    testing::Values(DelayCase{"SD2 starts the note on tick 2", 4, {DelayedNote(0, 2)}, {0, 0, 1, 1, 1}},
                    DelayCase{"SD0 starts it on tick 1 as SD1 does", 4, {DelayedNote(0, 0)}, {0, 1, 1, 1}},
                    DelayCase{"a delay at or past the row's ticks never comes",
                              3,
                              {DelayedNote(0, 3), DelayedNote(1, 5)},
                              {0, 0, 0, 0, 0, 0, 0}},
                    DelayCase{"a fine pattern delay lengthens the row so that the delay comes",
                              3,
                              {DelayedNote(0, 3), Special(0, 1, 0x61)},
                              {0, 0, 0, 1}},
                    DelayCase{"a delayed note starts again each time a pattern delay plays its row",
                              2,
                              {DelayedNote(0, 1), Special(0, 1, 0xE2)},
                              {0, 1, 1, 2, 2, 3, 3}},
                    DelayCase{"a note without delay starts once under a pattern delay",
                              2,
                              {NoteWithEffect(-1), Special(0, 1, 0xE2)},
                              {1, 1, 1, 1, 1, 1}}),
    CaseName());

// The cell's volume column waits for the note: the note before sounds at its own volume until tick 2.
TEST(NoteDelay, TheVolumeColumnActsWithTheDelayedNote) {
    ItSong song = EffectSong(4);
    song.patterns[0].cells = {NoteWithEffect(-1), DelayedNote(1, 2, 16)};
    const std::vector<RecordedVoice> sent = Sent(song, 8, Playback::Tracker);
    EXPECT_EQ(Each(sent, &RecordedVoice::volume), SentVolumes({64, 64, 64, 64, 64, 64, 16, 16}));
}

TEST(NoteDelay, ThePlayersRulesStartTheNoteOnTickZero) {
    ItSong song = EffectSong(4);
    song.patterns[0].cells = {DelayedNote(0, 2)};
    EXPECT_EQ(Starts(Sent(song, 3, Playback::Player)), (std::vector<int64_t>{1, 1, 1}));
}

struct CutCase {
    const char* name;
    std::vector<ItCell> cells;
    std::vector<int64_t> trackerCuts;  // the cuts so far after each tick
    std::vector<int64_t> playerCuts;
};

std::ostream& operator<<(std::ostream& out, const CutCase& c) { return out << c.name; }

class NoteCutTest : public testing::TestWithParam<CutCase> {};

TEST_P(NoteCutTest, CutsOnItsTick) {
    const CutCase& c = GetParam();
    ItSong song = EffectSong(4);
    song.patterns[0].cells = c.cells;
    EXPECT_EQ(Cuts(Sent(song, int(c.trackerCuts.size()), Playback::Tracker)), c.trackerCuts) << "tracker rules";
    EXPECT_EQ(Cuts(Sent(song, int(c.playerCuts.size()), Playback::Player)), c.playerCuts) << "player rules";
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, NoteCutTest,
    testing::Values(CutCase{"SC2 cuts the note on tick 2",
                            {NoteWithEffect(-1, CommandLetter('S'), 0xC2)},
                            {0, 0, 1, 1},
                            {0, 0, 0, 0}},
                    CutCase{"SC0 cuts on tick 1", {NoteWithEffect(-1, CommandLetter('S'), 0xC0)}, {0, 1, 1}, {0, 0, 0}},
                    CutCase{"a cut past the row's ticks cuts nothing",
                            {NoteWithEffect(-1, CommandLetter('S'), 0xC4)},
                            {0, 0, 0, 0, 0},
                            {0, 0, 0, 0, 0}},
                    CutCase{"a note cut cell cuts on tick 0 by both rules",
                            {NoteWithEffect(-1), NoteCutCell(1)},
                            {0, 0, 0, 0, 1},
                            {0, 0, 0, 0, 1}}),
    CaseName());

// After SCx the channel keeps its note, which an instrument number alone starts again; a note cut cell
// leaves it without one, so that by the tracker's rules the instrument number starts nothing.
TEST(NoteCut, AnInstrumentNumberAloneRestartsTheNoteAfterSCxButNotAfterANoteCut) {
    const ItCell instrumentAlone{1, 0, -1, 1, -1, -1, -1};
    ItSong afterCommand = EffectSong(4);
    afterCommand.patterns[0].cells = {NoteWithEffect(-1, CommandLetter('S'), 0xC1), instrumentAlone};
    ItSong afterCell = EffectSong(4);
    afterCell.patterns[0].cells = {NoteWithEffect(-1), NoteCutCell(1), {2, 0, -1, 1, -1, -1, -1}};
    EXPECT_EQ(Starts(Sent(afterCommand, 5, Playback::Tracker)), (std::vector<int64_t>{1, 1, 1, 1, 2}));
    EXPECT_EQ(Starts(Sent(afterCell, 9, Playback::Tracker)), (std::vector<int64_t>{1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Starts(Sent(afterCell, 9, Playback::Player)), (std::vector<int64_t>{1, 1, 1, 1, 1, 1, 1, 1, 2}));
}

}  // namespace
