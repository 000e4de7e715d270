// The commands that shape the song's rows by the tracker's rules: pattern delay (SEx), fine pattern
// delay (S6x) and pattern loop (SBx), and where a pass ends when a loop goes back. Every row of the song
// starts a note on channel 0 whose pitch tells the row; the commands stand on the other channels. Which
// row's note each tick starts is read off the driver.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/song_end.h"
#include "player/tables.h"
#include "support/case_name.h"
#include "support/effect_song.h"
#include "support/voice_song.h"

namespace {

constexpr int kFirstRowNote = 40;
constexpr int kRows = 32;
constexpr int kNone = -1;

// Row r of the pattern plays note 40 + r on channel 0; `commands` add their cells (channels 1 and up).
ItSong RowSong(uint8_t speed, std::vector<ItCell> commands) {
    ItSong song = EffectSong(speed);
    song.patterns[0].rowCount = kRows;
    song.patterns[0].cells.clear();
    for (int row = 0; row < kRows; ++row) song.patterns[0].cells.push_back(NoteOnRow(row, kFirstRowNote + row));
    for (const ItCell& cell : commands) song.patterns[0].cells.push_back(cell);
    return song;
}

ItCell Special(int row, int channel, int parameter) { return CommandCell(row, channel, CommandLetter('S'), parameter); }

// The row whose note each of the first `ticks` ticks starts, kNone for a tick that starts none.
std::vector<int> RowsStarted(const ItSong& song, int ticks, Playback playback) {
    SongOnDriver played(song, 32, playback);
    std::vector<int> rows;
    int32_t plays = 0;
    for (const RecordedVoice& sent : played.EachTick(ticks)) {
        int row = kNone;
        if (sent.playCount != plays)
            for (int r = 0; r < kRows; ++r)
                if (sent.frequency == notePitchTable[kFirstRowNote + r]) row = r;
        rows.push_back(row);
        plays = sent.playCount;
    }
    return rows;
}

struct RowCase {
    const char* name;
    uint8_t speed;
    std::vector<ItCell> commands;
    std::vector<int> trackerRows;  // the rows started tick by tick, by the tracker's rules
    std::vector<int> playerRows;   // and by the player's, which pass over the commands
};

std::ostream& operator<<(std::ostream& out, const RowCase& c) { return out << c.name; }

class RowCommandTest : public testing::TestWithParam<RowCase> {};

TEST_P(RowCommandTest, ShapesTheRowsByTheTrackersRulesOnly) {
    const RowCase& c = GetParam();
    const ItSong song = RowSong(c.speed, c.commands);
    EXPECT_EQ(RowsStarted(song, int(c.trackerRows.size()), Playback::Tracker), c.trackerRows) << "tracker rules";
    EXPECT_EQ(RowsStarted(song, int(c.playerRows.size()), Playback::Player), c.playerRows) << "player rules";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowCommandTest,
    testing::Values(
        RowCase{"a row with SE2 plays three times and its note starts on the first only",
                2,
                {Special(0, 1, 0xE2)},
                {0, kNone, kNone, kNone, kNone, kNone, 1},
                {0, kNone, 1}},
        RowCase{"S63 lengthens its row by three ticks",
                2,
                {Special(0, 1, 0x63)},
                {0, kNone, kNone, kNone, kNone, 1},
                {0, kNone, 1}},
        RowCase{"the S6x of every channel add up",
                1,
                {Special(0, 1, 0x62), Special(0, 2, 0x61)},
                {0, kNone, kNone, kNone, 1},
                {0, 1}},
        RowCase{"with SE1 and S61 each time lasts the speed and the tick more",
                2,
                {Special(0, 1, 0xE1), Special(0, 2, 0x61)},
                {0, kNone, kNone, kNone, kNone, kNone, 1},
                {0, kNone, 1}},
        RowCase{"the first SEx of the row counts, SE0 too",
                1,
                {Special(0, 1, 0xE0), Special(0, 2, 0xE3)},
                {0, 1, 2},
                {0, 1, 2}},
        RowCase{"SB0 and SB2 play the rows between three times",
                1,
                {Special(1, 1, 0xB0), Special(2, 1, 0xB2)},
                {0, 1, 2, 1, 2, 1, 2, 3},
                {0, 1, 2, 3}},
        RowCase{"a loop that has ended marks the row after it as the next loop's start",
                1,
                {Special(1, 1, 0xB1), Special(3, 1, 0xB1)},
                {0, 1, 0, 1, 2, 3, 2, 3, 4},
                {0, 1, 2, 3}},
        RowCase{"two loops on one row each count, the last channel's jump goes back",
                1,
                {Special(0, 1, 0xB0), Special(2, 2, 0xB0), Special(3, 1, 0xB1), Special(3, 2, 0xB1)},
                {0, 1, 2, 3, 2, 3, 4},
                {0, 1, 2, 3, 4}},
        RowCase{"a loop's jump back wins over a pattern break on its row",
                1,
                {Special(1, 1, 0xB1), CommandCell(1, 2, CommandLetter('C'), 5)},
                {0, 1, 0, 1, 5, 6},
                {0, 1, 5, 6}},
        RowCase{"a position jump wins over a loop's jump back",
                1,
                {Special(2, 1, 0xB1), CommandCell(2, 2, CommandLetter('B'), 0), CommandCell(2, 3, CommandLetter('C'), 6)},
                {0, 1, 2, 6, 7},
                {0, 1, 2, 6, 7}},
        RowCase{"a delayed row's loop goes back once its last time is over",
                1,
                {Special(1, 1, 0xB1), Special(1, 2, 0xE1)},
                {0, 1, kNone, 0, 1, kNone, 2},
                {0, 1, 2}}),
    CaseName());

// The rows a song plays before its end, as the song end watch sees them: a pattern loop's jump back
// plays rows again within the pass.
std::vector<int> RowsOfOnePass(const ItSong& song, Playback playback) {
    SongOnDriver played(song, 32, playback);
    SongEndWatch end(played.module->SongRecords(), 1);
    std::vector<int> rows;
    for (int tick = 0; tick < 1000; ++tick) {
        played.module->HandleTick();
        const SequencerState& sequencer = played.module->State().sequencer;
        if (end.TickEndsSong(sequencer)) break;
        if (const std::optional<SongPosition> row = sequencer.RowStartedThisTick()) rows.push_back(row->row);
    }
    return rows;
}

// Rows 0..3 with a loop over rows 1 and 2, then a jump back to row 1: the loop's second time through is
// part of the pass, the jump back after it ends the pass.
TEST(PatternLoopEnd, ALoopsJumpBackIsNoEndOfThePass) {
    ItSong song = RowSong(1, {Special(1, 1, 0xB0), Special(2, 1, 0xB1), CommandCell(3, 2, CommandLetter('B'), 0),
                              CommandCell(3, 3, CommandLetter('C'), 1)});
    EXPECT_EQ(RowsOfOnePass(song, Playback::Tracker), (std::vector<int>{0, 1, 2, 1, 2, 3}));
    EXPECT_EQ(RowsOfOnePass(song, Playback::Player), (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
