// The song position: ticks and rows, the order list with its markers, jumps and breaks and their
// bounds, the driver voices that Start takes, and songs whose order list or patterns are broken. The
// position is read off the notes the driver is told to start: every row of every pattern starts a
// note that tells the pattern by its pitch and the row by its pan.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "player/tables.h"
#include "support/case_name.h"
#include "support/effect_song.h"
#include "support/voice_song.h"

namespace {

constexpr uint16_t kShortestPattern = 32;
constexpr int kFirstPatternNote = 48;

// Patterns of rowCount rows (at most 64); row r of pattern p plays, on channel 0, note 48 + p panned to
// r by the volume column. At speed 1 each row is one tick. The sample plays C-5 at 65,536 Hz, so the
// frequency sent is the note's pitch.
ItSong SongOfPatterns(int patternCount, uint16_t rowCount, std::vector<uint8_t> orders) {
    ItSong song = EffectSong(1);
    song.patterns.clear();
    for (int p = 0; p < patternCount; ++p) {
        ItPattern pattern;
        pattern.rowCount = rowCount;
        for (int row = 0; row < rowCount; ++row)
            pattern.cells.push_back({row, 0, kFirstPatternNote + p, 1, VC_PAN_FIRST + row, -1, -1});
        song.patterns.push_back(pattern);
    }
    song.orders = std::move(orders);
    return song;
}

// A row of a pattern; the order entry that names the pattern shows in what plays before and after.
struct Position {
    int pattern;
    int row;
    bool operator==(const Position& other) const { return pattern == other.pattern && row == other.row; }
};

constexpr Position kNoRow = {-1, -1};

std::ostream& operator<<(std::ostream& out, const Position& p) {
    if (p == kNoRow) return out << "{no row}";
    return out << "{pattern " << p.pattern << ", row " << p.row << "}";
}

Position PositionOf(const RecordedVoice& sent) {
    for (int note = kFirstPatternNote; note <= kMaxNote; ++note)
        if (sent.frequency == notePitchTable[note]) return {note - kFirstPatternNote, sent.panning / 4};
    return {-2, sent.panning / 4};
}

// The row whose note each of the next count ticks starts, or kNoRow.
std::vector<Position> Walk(SongOnDriver& played, int count) {
    std::vector<Position> positions;
    int32_t plays = played.Sent().playCount;
    for (const RecordedVoice& sent : played.EachTick(count)) {
        positions.push_back(sent.playCount != plays ? PositionOf(sent) : kNoRow);
        plays = sent.playCount;
    }
    return positions;
}

TEST(Sequencer, FirstTickPlaysRowZeroForEverySpeedBelow255) {
    for (int speed = 1; speed <= 254; ++speed) {
        ItSong song = SongOfPatterns(1, 64, {0, 255});
        song.speed = static_cast<uint8_t>(speed);
        SongOnDriver played(song);
        ASSERT_TRUE(played.module);
        std::vector<Position> expected(size_t(speed) + 1, kNoRow);
        expected.front() = {0, 0};
        expected.back() = {0, 1};
        EXPECT_EQ(Walk(played, speed + 1), expected) << "row 0 on the first tick, row 1 after speed ticks, speed " << speed;
    }
}

TEST(Sequencer, Speed255WrapsTheTickBeforeTheFirstRow) {
    ItSong song = SongOfPatterns(1, 64, {0, 255});
    song.speed = 255;
    SongOnDriver played(song);
    ASSERT_TRUE(played.module);
    std::vector<Position> expected(256, kNoRow);
    expected.back() = {0, 0};
    EXPECT_EQ(Walk(played, 256), expected);
}

TEST(Sequencer, Speed0NeverMovesButStillTicks) {
    ItSong song = SongOfPatterns(1, 64, {0, 255});
    song.speed = 0;
    SongOnDriver played(song);
    ASSERT_TRUE(played.module);
    const int32_t bpmCalls = played.driver.setBpmCount;
    played.Tick(300);
    EXPECT_EQ(played.Sent().playCount, 0);
    EXPECT_EQ(played.driver.setBpmCount, bpmCalls + 300) << "the tempo goes to the driver on every tick";
    EXPECT_EQ(played.Sent().volume, 0) << "the voices are updated";
}

TEST(Sequencer, SkipMarkerIsPassedAndEndMarkerWrapsToOrderZero) {
    SongOnDriver played(SongOfPatterns(2, kShortestPattern, {0, 254, 1, 255}));
    ASSERT_TRUE(played.module);
    const std::vector<Position> walk = Walk(played, 65);
    EXPECT_EQ(walk[31], (Position{0, 31}));
    EXPECT_EQ(walk[32], (Position{1, 0}));
    EXPECT_EQ(walk[63], (Position{1, 31}));
    EXPECT_EQ(walk[64], (Position{0, 0}));
}

struct JumpCase {
    int jumpTarget;  // B's parameter, -1 = no B
    int breakTarget;  // C's parameter, -1 = no C
    Position expected;
    Position next;  // the row after it: the request is used up
    std::vector<uint8_t> orders = {0, 1, 2, 255};
};

// "4 orders, B 2, no C".
std::string Describe(const JumpCase& c) {
    const std::string jump = c.jumpTarget < 0 ? "no B" : "B " + std::to_string(c.jumpTarget);
    const std::string pass = c.breakTarget < 0 ? "no C" : "C " + std::to_string(c.breakTarget);
    return std::to_string(c.orders.size()) + " orders, " + jump + ", " + pass;
}

void PrintTo(const JumpCase& c, std::ostream* out) {
    *out << Describe(c);
}

class JumpAndBreakTest : public ::testing::TestWithParam<JumpCase> {};

// Three 64-row patterns at speed 1, pattern p at order p; B and C stand on row 1 of the first, so they
// take effect on the third tick, and a jump back to the start lands on a row without them.
TEST_P(JumpAndBreakTest, TakesEffectOnTheNextRowWithinItsBounds) {
    const JumpCase& c = GetParam();
    ItSong song = SongOfPatterns(3, 64, c.orders);
    if (c.jumpTarget >= 0) song.patterns[0].cells.push_back(CommandCell(1, 1, CMD_POSITION_JUMP, c.jumpTarget));
    if (c.breakTarget >= 0) song.patterns[0].cells.push_back(CommandCell(1, 2, CMD_PATTERN_BREAK, c.breakTarget));
    SongOnDriver played(song);
    ASSERT_TRUE(played.module);
    const std::vector<Position> walk = Walk(played, 4);
    EXPECT_EQ(walk[2], c.expected);
    EXPECT_EQ(walk[3], c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, JumpAndBreakTest,
    ::testing::Values(JumpCase{2, -1, {2, 0}, {2, 1}},          // a jump to order 2
                      JumpCase{3, -1, {0, 0}, {0, 1}},          // order 3 holds the end marker: order 0
                      JumpCase{2, -1, {2, 0}, {2, 1}, {0, 1, 2}},  // the last entry of a list without end marker
                      JumpCase{3, -1, {0, 0}, {0, 1}, {0, 1, 2}},  // one beyond it: order 0
                      JumpCase{200, -1, {0, 0}, {0, 1}},        // beyond the list
                      JumpCase{0, -1, {0, 0}, {0, 1}},          // a jump back to the start
                      JumpCase{-1, 62, {1, 62}, {1, 63}},       // a break alone moves to the next entry
                      JumpCase{-1, 63, {1, 63}, {2, 0}},        // to the last row of the pattern
                      JumpCase{-1, 64, {1, 0}, {1, 1}},         // a row beyond the pattern: row 0
                      JumpCase{-1, 255, {1, 0}, {1, 1}},
                      JumpCase{2, 5, {2, 5}, {2, 6}}),          // both: the jump's entry at the break's row
    DescribedCaseName());

// A is taken on the row's first tick, after the song position moved: its own row already lasts the
// new number of ticks.
TEST(Sequencer, SpeedSetOnARowTimesThatRowAlready) {
    ItSong song = SongOfPatterns(1, 64, {0, 255});
    song.speed = 6;
    song.patterns[0].cells.push_back(CommandCell(0, 1, CMD_SET_SPEED, 2));
    SongOnDriver played(song);
    ASSERT_TRUE(played.module);
    EXPECT_EQ(Walk(played, 5), (std::vector<Position>{{0, 0}, kNoRow, {0, 1}, kNoRow, {0, 2}}))
        << "row 0 lasted two ticks, not six";
}

// Voice 5 asks the driver for no voice: of a driver's 64 voices, 63 are taken and the last stays free.
// Channel 5 plays on another voice, at the centre.
TEST(Sequencer, PanByte160LeavesItsVoiceWithoutDriverVoice) {
    ItSong song = EngineSong();
    song.channelPan[5] = 160;
    song.patterns[0].cells = {NoteCell(0, 5, 60)};
    SongOnDriver played(song, 64);
    ASSERT_TRUE(played.module);
    int allocated = 0;
    for (const RecordedVoice& voice : played.driver.voices) allocated += voice.allocated ? 1 : 0;
    EXPECT_EQ(allocated, PlaybackRules::kPlayerVoices - 1);
    EXPECT_FALSE(played.Sent(PlaybackRules::kPlayerVoices - 1).allocated);
    played.Tick();
    EXPECT_EQ(played.Sent(0).playCount, 1) << "channel 5 plays on voice 0";
    EXPECT_EQ(played.Sent(0).panning, SentPanning(kCentrePan));
}

// Pitch-pan separation 32 moves a note's pan by 4 a semitone from C-5 before the pan is held to
// 0..64, so note 20 shows that a header pan of 200 is kept as it stands until a note's pan is clamped.
TEST(Sequencer, HeaderChannelPansTakenAtStart) {
    struct Case {
        uint8_t headerPan;
        int note;
        int expectedPan;
    };
    const Case cases[] = {{0, 60, 0}, {64, 60, 64}, {100, 60, 32}, {160, 60, 32}, {200, 20, 40}, {17, 60, 17}};
    ItSong song = EngineSong();
    song.instruments[0].pitchPanSeparation = 32;
    song.instruments[0].pitchPanCenter = 60;
    for (size_t i = 0; i < std::size(cases); ++i) {
        song.channelPan[i] = cases[i].headerPan;
        song.patterns[0].cells.push_back(NoteCell(0, int(i), cases[i].note));
    }
    SongOnDriver played(song);
    ASSERT_TRUE(played.module);
    played.Tick();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(played.Sent(int(i)).panning, SentPanning(cases[i].expectedPan)) << "header pan " << int(cases[i].headerPan);
}

TEST(Sequencer, StartAndStopTwice) {
    SongOnDriver played(SongOfPatterns(1, 64, {0, 255}), 8);
    ASSERT_TRUE(played.module);
    ItModule& module = *played.module;
    RecordingDriver& driver = played.driver;
    played.Tick(3);
    const int32_t bpmCalls = driver.setBpmCount;
    module.Start();
    EXPECT_EQ(driver.setBpmCount, bpmCalls) << "a second Start does nothing";
    EXPECT_EQ(Walk(played, 1), (std::vector<Position>{{0, 3}})) << "the song goes on where it was";
    module.Stop();
    for (const RecordedVoice& voice : driver.voices) EXPECT_FALSE(voice.allocated);
    module.Stop();
    EXPECT_EQ(driver.badVoiceHandleCount, 0);
    const int32_t plays = played.Sent().playCount;
    const int32_t bpmCallsStopped = driver.setBpmCount;
    played.Tick(5);
    EXPECT_EQ(played.Sent().playCount, plays) << "a stopped module does not tick";
    EXPECT_EQ(driver.setBpmCount, bpmCallsStopped);
    module.Start();
    EXPECT_TRUE(driver.voices[0].allocated) << "driver voices are taken anew";
    EXPECT_EQ(Walk(played, 1), (std::vector<Position>{{0, 0}})) << "the song starts over";
}

TEST(Sequencer, HeaderTempoZeroPlaysAt125) {
    ItSong song = SongOfPatterns(1, 64, {0, 255});
    song.tempo = 0;
    SongOnDriver played(song);
    ASSERT_TRUE(played.module);
    EXPECT_EQ(played.driver.bpm, 125);
    played.Tick();
    EXPECT_EQ(played.driver.bpm, 125);
}

struct BrokenOrders {
    const char* name;
    std::vector<uint8_t> orders;
    int patternCount;
    bool plays;  // pattern 0's notes are heard
};

void PrintTo(const BrokenOrders& row, std::ostream* out) {
    *out << row.name;
}

class BrokenOrderListTest : public ::testing::TestWithParam<BrokenOrders> {};

// Whatever the list holds, ticks go on, every row played is one of the song's, and a song with nothing
// to play stays silent.
TEST_P(BrokenOrderListTest, PlaysOrStaysSilentWithoutHanging) {
    const BrokenOrders& c = GetParam();
    SongOnDriver played(SongOfPatterns(c.patternCount, kShortestPattern, c.orders));
    ASSERT_TRUE(played.module);
    bool heard = false;
    for (const Position& position : Walk(played, 1000)) {
        if (position == kNoRow) continue;
        heard = true;
        EXPECT_EQ(position.pattern, 0);
        EXPECT_LT(position.row, kShortestPattern);
    }
    EXPECT_EQ(played.driver.setBpmCount, 1001);
    EXPECT_EQ(heard, c.plays);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, BrokenOrderListTest,
    ::testing::Values(BrokenOrders{"empty", {}, 1, false}, BrokenOrders{"no_end_marker", {0, 0}, 1, true},
                      BrokenOrders{"starts_with_skip", {254, 0, 255}, 1, true},
                      BrokenOrders{"only_end", {255}, 1, false},
                      BrokenOrders{"all_skip", std::vector<uint8_t>(256, 254), 1, false},
                      BrokenOrders{"missing_pattern", {7, 0, 255}, 1, true},
                      BrokenOrders{"no_patterns", {0, 255}, 0, false}),
    CaseName());

// The first entry, a skip marker, is taken as it stands, and pattern 9 does not exist: each plays as
// 64 silent rows before pattern 0's 32; after the end marker the first entry is again taken as it stands.
TEST(Sequencer, MarkersAndMissingPatternsPlayAsEmpty64RowPatterns) {
    SongOnDriver played(SongOfPatterns(1, kShortestPattern, {254, 9, 0, 255}));
    ASSERT_TRUE(played.module);
    std::vector<Position> expected(64 + 64, kNoRow);
    for (int row = 0; row < kShortestPattern; ++row) expected.push_back({0, row});
    expected.resize(expected.size() + 64 + 64, kNoRow);
    expected.push_back({0, 0});
    EXPECT_EQ(Walk(played, int(expected.size())), expected);
}

TEST(Sequencer, NoEndMarkerWrapsAtTheEndOfTheList) {
    SongOnDriver played(SongOfPatterns(2, kShortestPattern, {0, 1}));
    ASSERT_TRUE(played.module);
    const std::vector<Position> walk = Walk(played, 65);
    EXPECT_EQ(walk[32], (Position{1, 0}));
    EXPECT_EQ(walk[64], (Position{0, 0}));
}

}  // namespace
