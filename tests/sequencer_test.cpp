// The song position: ticks and rows, the order list with its markers, jumps and breaks and their
// bounds, the driver voices that Start takes, and songs whose order list or patterns are broken.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/engine_song.h"

namespace {


constexpr uint16_t kShortestPattern = 32;

// Patterns of rowCount rows, pattern p holding note 48 + p on row 0 of channel 0.
ItSong SongOfPatterns(int patternCount, uint16_t rowCount, std::vector<uint8_t> orders) {
    ItSong song = EngineSong();
    song.patterns.clear();
    for (int p = 0; p < patternCount; ++p) {
        ItPattern pattern;
        pattern.rowCount = rowCount;
        pattern.cells.push_back(NoteCell(0, 0, 48 + p));
        song.patterns.push_back(pattern);
    }
    song.orders = std::move(orders);
    return song;
}

struct Position {
    int order;
    int pattern;
    int row;
    bool operator==(const Position& other) const {
        return order == other.order && pattern == other.pattern && row == other.row;
    }
};

std::ostream& operator<<(std::ostream& out, const Position& p) {
    return out << "{order " << p.order << ", pattern " << p.pattern << ", row " << p.row << "}";
}

Position PositionOf(const ItModule& module) {
    return {module.currentOrder, module.currentPatternIndex, module.currentRow};
}

// The position after each of count ticks.
std::vector<Position> Walk(ItModule& module, int count) {
    std::vector<Position> positions;
    for (int i = 0; i < count; ++i) {
        module.HandleTick();
        positions.push_back(PositionOf(module));
    }
    return positions;
}

TEST(Sequencer, FirstTickPlaysRowZeroForEverySpeedBelow255) {
    RecordingDriver driver;
    auto module = StartSong(driver, SongOfPatterns(1, 64, {0, 255}));
    ASSERT_TRUE(module);
    for (int speed = 1; speed <= 254; ++speed) {
        module->Stop();
        driver.PlayStart();
        module->song.initialSpeed = static_cast<uint8_t>(speed);
        module->Start();
        driver.voices[0].playing = 1;
        const int32_t plays = driver.voices[0].playCount;
        module->HandleTick();
        EXPECT_EQ(module->currentRow, 0) << "speed " << speed;
        EXPECT_EQ(module->tick, 0) << "speed " << speed;
        EXPECT_EQ(driver.voices[0].playCount, plays + 1) << "row 0's note starts on the first tick, speed " << speed;
        RunTicks(*module, speed);
        EXPECT_EQ(module->currentRow, 1) << "a row lasts speed ticks, speed " << speed;
    }
}

TEST(Sequencer, Speed255WrapsTheTickBeforeTheFirstRow) {
    RecordingDriver driver;
    ItSong song = SongOfPatterns(1, 64, {0, 255});
    song.speed = 255;
    auto module = StartSong(driver, song);
    ASSERT_TRUE(module);
    RunTicks(*module, 255);
    EXPECT_EQ(module->currentRow, -1);
    EXPECT_EQ(driver.voices[0].playCount, 0);
    module->HandleTick();
    EXPECT_EQ(module->currentRow, 0);
    EXPECT_EQ(driver.voices[0].playCount, 1);
}

TEST(Sequencer, Speed0NeverMovesButStillTicks) {
    RecordingDriver driver;
    ItSong song = SongOfPatterns(1, 64, {0, 255});
    song.speed = 0;
    auto module = StartSong(driver, song);
    ASSERT_TRUE(module);
    const int32_t bpmCalls = driver.setBpmCount;
    RunTicks(*module, 300);
    EXPECT_EQ(module->currentRow, -1);
    EXPECT_EQ(driver.voices[0].playCount, 0);
    EXPECT_EQ(driver.setBpmCount, bpmCalls + 300) << "the tempo goes to the driver on every tick";
    EXPECT_EQ(driver.voices[0].volume, 0) << "the voices are updated";
}

TEST(Sequencer, SkipMarkerIsPassedAndEndMarkerWrapsToOrderZero) {
    RecordingDriver driver;
    auto module = StartSong(driver, SongOfPatterns(2, kShortestPattern, {0, 254, 1, 255}));
    ASSERT_TRUE(module);
    const std::vector<Position> walk = Walk(*module, 65);
    EXPECT_EQ(walk[31], (Position{0, 0, 31}));
    EXPECT_EQ(walk[32], (Position{2, 1, 0}));
    EXPECT_EQ(walk[63], (Position{2, 1, 31}));
    EXPECT_EQ(walk[64], (Position{0, 0, 0}));
}

struct JumpCase {
    int jumpTarget;  // B's parameter, -1 = no B
    int breakTarget;  // C's parameter, -1 = no C
    Position expected;
    std::vector<uint8_t> orders = {0, 1, 2, 255};
};

std::ostream& operator<<(std::ostream& out, const JumpCase& c) {
    return out << "B " << c.jumpTarget << ", C " << c.breakTarget << ", " << c.orders.size() << " orders";
}

class JumpAndBreakTest : public ::testing::TestWithParam<JumpCase> {};

// Three 64-row patterns at speed 1; B and C stand on row 1 of the first, so they take effect on the
// third tick, and a jump back to the start lands on a row without them.
TEST_P(JumpAndBreakTest, TakesEffectOnTheNextRowWithinItsBounds) {
    const JumpCase& c = GetParam();
    RecordingDriver driver;
    ItSong song = SongOfPatterns(3, 64, c.orders);
    if (c.jumpTarget >= 0) song.patterns[0].cells.push_back(CommandCell(1, 1, CMD_POSITION_JUMP, c.jumpTarget));
    if (c.breakTarget >= 0) song.patterns[0].cells.push_back(CommandCell(1, 2, CMD_PATTERN_BREAK, c.breakTarget));
    auto module = StartSong(driver, song);
    ASSERT_TRUE(module);
    EXPECT_EQ(Walk(*module, 3).back(), c.expected);
    EXPECT_EQ(module->jumpOrder, 0);
    EXPECT_EQ(module->breakRow, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, JumpAndBreakTest,
    ::testing::Values(JumpCase{2, -1, {2, 2, 0}},          // a jump to order 2
                      JumpCase{3, -1, {0, 0, 0}},          // order 3 holds the end marker: order 0
                      JumpCase{2, -1, {2, 2, 0}, {0, 1, 2}},  // the last entry of a list without end marker
                      JumpCase{3, -1, {0, 0, 0}, {0, 1, 2}},  // one beyond it: order 0
                      JumpCase{200, -1, {0, 0, 0}},        // beyond the list
                      JumpCase{0, -1, {0, 0, 0}},          // a jump back to the start
                      JumpCase{-1, 62, {1, 1, 62}},        // a break alone moves to the next entry
                      JumpCase{-1, 63, {1, 1, 63}},        // to the last row of the pattern
                      JumpCase{-1, 64, {1, 1, 0}},         // a row beyond the pattern: row 0
                      JumpCase{-1, 255, {1, 1, 0}},
                      JumpCase{2, 5, {2, 2, 5}}));         // both: the jump's entry at the break's row

// A is taken on the row's first tick, after the song position moved: its own row already lasts the
// new number of ticks.
TEST(Sequencer, SpeedSetOnARowTimesThatRowAlready) {
    RecordingDriver driver;
    ItSong song = SongOfPatterns(1, 64, {0, 255});
    song.speed = 6;
    song.patterns[0].cells.push_back(CommandCell(0, 1, CMD_SET_SPEED, 2));
    auto module = StartSong(driver, song);
    ASSERT_TRUE(module);
    const std::vector<Position> walk = Walk(*module, 5);
    EXPECT_EQ(module->speed, 2);
    EXPECT_EQ(walk[1], (Position{0, 0, 0}));
    EXPECT_EQ(walk[2], (Position{0, 0, 1})) << "row 0 lasted two ticks, not six";
    EXPECT_EQ(walk[4], (Position{0, 0, 2}));
}

TEST(Sequencer, PanByte160LeavesItsVoiceWithoutDriverVoice) {
    RecordingDriver driver(32);
    ItSong song = SongOfPatterns(1, 64, {0, 255});
    song.channelPan[5] = 160;
    song.patterns[0].cells = {NoteCell(0, 5, 60)};
    auto module = StartSong(driver, song);
    ASSERT_TRUE(module);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(module->voices[i].driverVoice, i);
    EXPECT_EQ(module->voices[5].driverVoice, -1);
    for (int i = 6; i <= 32; ++i) EXPECT_EQ(module->voices[i].driverVoice, i - 1);
    for (int i = 33; i < kEngineVoiceCount; ++i) EXPECT_EQ(module->voices[i].driverVoice, -1) << "the driver has 32";
    EXPECT_EQ(module->channels[5].channelPan, 32);
    module->HandleTick();
    EXPECT_EQ(module->channels[5].voice, &module->voices[0]) << "channel 5 plays on another voice";
    EXPECT_EQ(driver.voices[0].playCount, 1);
}

TEST(Sequencer, HeaderChannelPansTakenAtStart) {
    RecordingDriver driver;
    ItSong song = SongOfPatterns(1, 64, {0, 255});
    const std::pair<uint8_t, uint8_t> pans[] = {{0, 0}, {64, 64}, {100, 32}, {160, 32}, {200, 200}, {17, 17}};
    for (size_t i = 0; i < std::size(pans); ++i) song.channelPan[i] = pans[i].first;
    auto module = StartSong(driver, song);
    ASSERT_TRUE(module);
    for (size_t i = 0; i < std::size(pans); ++i) {
        EXPECT_EQ(module->channels[i].channelPan, pans[i].second) << "header pan " << int(pans[i].first);
        EXPECT_EQ(module->channels[i].pan, pans[i].second);
    }
}

TEST(Sequencer, StartAndStopTwice) {
    RecordingDriver driver(8);
    auto module = StartSong(driver, SongOfPatterns(1, 64, {0, 255}));
    ASSERT_TRUE(module);
    RunTicks(*module, 3);
    const int32_t bpmCalls = driver.setBpmCount;
    module->Start();
    EXPECT_EQ(driver.setBpmCount, bpmCalls) << "a second Start does nothing";
    EXPECT_EQ(module->currentRow, 2);
    module->Stop();
    for (const RecordedVoice& voice : driver.voices) EXPECT_FALSE(voice.allocated);
    module->Stop();
    EXPECT_EQ(driver.badVoiceHandleCount, 0);
    RunTicks(*module, 5);
    EXPECT_EQ(module->currentRow, 2) << "a stopped module does not tick";
    module->Start();
    EXPECT_EQ(module->currentRow, -1);
    EXPECT_EQ(module->voices[0].driverVoice, 0) << "driver voices are taken anew";
    EXPECT_TRUE(driver.voices[0].allocated);
}

TEST(Sequencer, HeaderTempoZeroPlaysAt125) {
    RecordingDriver driver;
    ItSong song = SongOfPatterns(1, 64, {0, 255});
    song.tempo = 0;
    auto module = StartSong(driver, song);
    ASSERT_TRUE(module);
    EXPECT_EQ(driver.bpm, 125);
    module->HandleTick();
    EXPECT_EQ(driver.bpm, 125);
}

struct BrokenOrders {
    const char* name;
    std::vector<uint8_t> orders;
    int patternCount;
    bool plays;  // pattern 0's note is heard
};

class BrokenOrderListTest : public ::testing::TestWithParam<BrokenOrders> {};

// Whatever the list holds, ticks go on, every read stays inside the song, and a song with nothing to
// play stays silent.
TEST_P(BrokenOrderListTest, PlaysOrStaysSilentWithoutHanging) {
    const BrokenOrders& c = GetParam();
    RecordingDriver driver;
    auto module = StartSong(driver, SongOfPatterns(c.patternCount, kShortestPattern, c.orders));
    ASSERT_TRUE(module);
    RunTicks(*module, 1000);
    EXPECT_GE(module->currentRow, 0);
    EXPECT_LT(module->currentRow, 64);
    EXPECT_EQ(driver.setBpmCount, 1001);
    EXPECT_EQ(driver.voices[0].playCount > 0, c.plays);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, BrokenOrderListTest,
    ::testing::Values(BrokenOrders{"empty", {}, 1, false}, BrokenOrders{"no_end_marker", {0, 0}, 1, true},
                      BrokenOrders{"starts_with_skip", {254, 0, 255}, 1, true},
                      BrokenOrders{"only_end", {255}, 1, false},
                      BrokenOrders{"all_skip", std::vector<uint8_t>(256, 254), 1, false},
                      BrokenOrders{"missing_pattern", {7, 0, 255}, 1, true},
                      BrokenOrders{"no_patterns", {0, 255}, 0, false}),
    [](const ::testing::TestParamInfo<BrokenOrders>& param) { return std::string(param.param.name); });

TEST(Sequencer, MarkersAndMissingPatternsPlayAsEmpty64RowPatterns) {
    RecordingDriver driver;
    auto module = StartSong(driver, SongOfPatterns(1, kShortestPattern, {254, 9, 0, 255}));
    ASSERT_TRUE(module);
    const std::vector<Position> walk = Walk(*module, 64 + 64 + kShortestPattern + 1);
    EXPECT_EQ(walk[0], (Position{0, 254, 0})) << "the first entry is taken as it stands";
    EXPECT_EQ(walk[63], (Position{0, 254, 63}));
    EXPECT_EQ(walk[64], (Position{1, 9, 0})) << "pattern 9 does not exist";
    EXPECT_EQ(walk[128], (Position{2, 0, 0}));
    EXPECT_EQ(walk[160], (Position{0, 254, 0})) << "after the end marker the first entry is again taken as it stands";
    EXPECT_EQ(driver.voices[0].playCount, 1) << "only pattern 0 has a note";
}

TEST(Sequencer, NoEndMarkerWrapsAtTheEndOfTheList) {
    RecordingDriver driver;
    auto module = StartSong(driver, SongOfPatterns(2, kShortestPattern, {0, 1}));
    ASSERT_TRUE(module);
    const std::vector<Position> walk = Walk(*module, 65);
    EXPECT_EQ(walk[32], (Position{1, 1, 0}));
    EXPECT_EQ(walk[64], (Position{0, 0, 0}));
}

}  // namespace
