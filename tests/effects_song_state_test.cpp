// A, B, C, T and O: the commands that reach the sequencer or the next voice start, read off what the
// driver is sent: where the song goes by the pans that the volume column sets on each row, the tempo
// by the last SetBpm, the offset by the first frame of the voice's start.

#include <gtest/gtest.h>

#include <vector>

#include "support/effect_channel.h"
#include "support/effect_song.h"

namespace {

// A volume column that marks a row by the pan it sets.
int PanMark(int pan) { return VC_PAN_FIRST + pan; }

// A sets the speed on the row's first tick, so the row in which it stands already lasts the new number
// of ticks; A00 keeps the speed, AFF gives 255 ticks. (That A acts on tick 0 only is checked in
// effects_no_effect_test: setting the same speed again on a later tick would change nothing.)
TEST(SetSpeed, ActsOnTickZeroAndIgnoresZero) {
    ItSong song = EffectSong(6);
    const int A = CommandLetter('A');
    song.patterns[0].cells = {NoteWithEffect(PanMark(0), A, 3), EffectOnRow(1, PanMark(10), A, 0),
                              EffectOnRow(2, PanMark(20), A, 255), EffectOnRow(3, PanMark(30))};
    std::vector<int> pans(3, 0);
    pans.insert(pans.end(), 3, 10);
    pans.insert(pans.end(), 255, 20);
    pans.push_back(30);
    EXPECT_EQ(Pannings(SentEachTick(song, int(pans.size()))), SentPannings(pans));
}

struct JumpCase {
    const char* name;
    char command;
    uint8_t parameter;
    int nextPan;  // the mark of the row that plays next
};

// B and C take effect when the next row is due: B to the order entry P, C to row P (the number itself,
// not decimal digits) of the next entry's pattern. Targets are stored plus one in 16 bits, so BFF and
// CFF are targets beyond the order list and the pattern: order 0, and row 0.
TEST(JumpAndBreak, GoToTheTargetOnTheNextRow) {
    const JumpCase cases[] = {
        {"B07", 'B', 0x07, 48},  // order 7 plays pattern 2
        {"BFF", 'B', 0xFF, 0},   // order 0 again, not row 1 (8)
        {"C10", 'C', 0x10, 40},  // row 16, not row 10 (24)
        {"CFF", 'C', 0xFF, 16},  // row 0 of the next entry, not row 1 (8)
    };
    for (const JumpCase& c : cases) {
        ItSong song = EffectSong(1);
        song.orders = {0, 1, 1, 1, 1, 1, 1, 2, 255};
        song.patterns.resize(3);
        song.patterns[0].cells = {NoteWithEffect(PanMark(0), CommandLetter(c.command), c.parameter),
                                  EffectOnRow(1, PanMark(8))};
        song.patterns[1].cells = {EffectOnRow(0, PanMark(16)), EffectOnRow(10, PanMark(24)),
                                  EffectOnRow(16, PanMark(40))};
        song.patterns[2].cells = {EffectOnRow(0, PanMark(48))};
        EXPECT_EQ(Pannings(SentEachTick(song, 2)), SentPannings({0, c.nextPan})) << c.name;
    }
}

struct TempoCase {
    const char* name;
    uint8_t parameter;
    uint8_t memoryBefore;  // left by a T on the row before (0: none)
    uint8_t tempoBefore;   // the header's tempo
    std::vector<int> afterTicks;
};

// The case's T stands on row 1 of channel 0, and channel 1 sets the row's speed to the ticks it lists.
// A memory comes from a T on row 0 at speed 1 (its first tick only), whose tempo channel 1 puts back.
TEST(Tempo, SetsOnTickZeroAndSlidesWithinItsBounds) {
    const TempoCase cases[] = {
        {"T80 sets", 0x80, 0, 125, {128, 128, 128}},
        {"T20 sets 32", 0x20, 0, 125, {32, 32}},
        {"T05 slides down", 0x05, 0, 50, {50, 45, 40, 35, 32, 32}},
        {"T1F slides up", 0x1F, 0, 220, {220, 235, 250, 255, 255}},
        {"T10 leaves it", 0x10, 0, 100, {100, 100}},
        {"T00 repeats a slide", 0x00, 0x13, 100, {100, 103, 106}},
        {"T00 sets again", 0x00, 0x90, 100, {144, 144}},
        {"T00 without memory", 0x00, 0, 100, {100, 100, 100}},
        {"T01 at 33", 0x01, 0, 33, {33, 32, 32}},
        {"T11 at 254", 0x11, 0, 254, {254, 255, 255}},
    };
    const int T = CommandLetter('T');
    for (const TempoCase& c : cases) {
        ItSong song = EffectSong(1);
        song.tempo = c.tempoBefore;
        const int ticks = int(c.afterTicks.size());
        song.patterns[0].cells = {CommandCell(1, 0, T, c.parameter), CommandCell(1, 1, CommandLetter('A'), ticks)};
        if (c.memoryBefore != 0)
            song.patterns[0].cells.insert(song.patterns[0].cells.begin(),
                                          {CommandCell(0, 0, T, c.memoryBefore), CommandCell(0, 1, T, c.tempoBefore)});
        std::vector<int64_t> expected(c.afterTicks.begin(), c.afterTicks.end());
        EXPECT_EQ(Tempos(SentDuringRow(song, 1, ticks)), expected) << c.name;
    }
}

// O starts the note P x 256 frames in, and O00 at the remembered offset.
TEST(SampleOffset, StartsTheNoteAtTheRememberedOffset) {
    ItSong song = EffectSong(1);
    song.samples[0].data.assign(0x10000, 0x40);  // long enough for the largest offset
    const int O = CommandLetter('O');
    song.patterns[0].cells = {NoteWithEffect(-1, O, 0x12), NoteOnRow(1, kNoteC5, -1, O, 0xFF),
                              NoteOnRow(2, kNoteC5, -1, O, 0x00)};
    std::vector<uint32_t> starts;
    for (const SentToVoice& sent : SentEachTick(song, 3)) starts.push_back(sent.playStart);
    EXPECT_EQ(starts, (std::vector<uint32_t>{0x1200, 0xFF00, 0xFF00}));
}

// By the tracker's rules SAx gives the offsets that follow a high part of x * 65536 frames, O00 keeping O's
// low part under a new one; the player's rules pass SAx over.
TEST(SampleOffset, SAxGivesTheOffsetsAHighPartByTheTrackersRules) {
    ItSong song = EffectSong(1);
    song.samples[0].data.assign(0x30000, 0x40);
    const int O = CommandLetter('O'), S = CommandLetter('S');
    song.patterns[0].cells = {NoteWithEffect(-1, S, 0xA2), NoteOnRow(1, kNoteC5, -1, O, 0x12),
                              NoteOnRow(2, kNoteC5, -1, O, 0x00), NoteOnRow(3, kNoteC5, -1, S, 0xA1),
                              NoteOnRow(4, kNoteC5, -1, O, 0x00)};
    const auto starts = [&](Playback playback) {
        std::vector<uint32_t> firstFrames;
        for (const SentToVoice& sent : SentEachTick(song, 5, playback)) firstFrames.push_back(sent.playStart);
        return firstFrames;
    };
    EXPECT_EQ(starts(Playback::Tracker), (std::vector<uint32_t>{0, 0x21200, 0x21200, 0, 0x11200}));
    EXPECT_EQ(starts(Playback::Player), (std::vector<uint32_t>{0, 0x1200, 0x1200, 0, 0x1200}));
}

// O flags the offset for a voice bound on any tick of its row. Field access stays here: a voice is
// bound after tick 0 only by Q's restart, and Q cannot stand in O's cell, so no song shows the flag on
// the later ticks.
TEST(SampleOffset, IsFlaggedOnEveryTick) {
    EffectChannel fixture;
    fixture.SetCell({-1, CommandLetter('O'), 0x12});
    for (uint8_t tick = 0; tick < 3; ++tick) {
        fixture.RunTick(tick);
        EXPECT_TRUE(fixture.Get().offsetGiven) << int(tick);
    }
}

}  // namespace
