// Patterns of fewer than 32 rows, as other trackers save them: with the full format they load and play
// row for row, breaks and jumps land in them, and a pass ends where the song comes back to a row; by
// default the song is refused as before.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "io/quovel_exception.h"
#include "player/song_renderer.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"

namespace {

constexpr uint64_t kRowFrames = 6 * 882;  // speed 6 at tempo 125 and 44,100 frames per second

struct ShortSong {
    const char* name;
    std::vector<uint16_t> rowCounts;  // pattern p has rowCounts[p] rows
    std::vector<uint8_t> orders;
    std::vector<std::pair<int, ItCell>> cells;  // (pattern, cell)
    uint64_t firstPassRows;
    uint64_t laterPassRows;
};

void PrintTo(const ShortSong& song, std::ostream* out) { *out << song.name; }

std::vector<uint8_t> SongFile(const ShortSong& c) {
    ItSong song;
    for (const uint16_t rows : c.rowCounts) {
        ItPattern pattern;
        pattern.rowCount = rows;
        song.patterns.push_back(pattern);
    }
    for (const auto& [pattern, cell] : c.cells) song.patterns[size_t(pattern)].cells.push_back(cell);
    song.orders = c.orders;
    return BuildItFile(song);
}

std::unique_ptr<SongRenderer> Open(const std::vector<uint8_t>& bytes, bool fullFormat, int64_t passes) {
    MemoryStream file(bytes);
    LoadOptions options;
    options.fullFormat = fullFormat;
    return std::make_unique<SongRenderer>(file.Stream(), options, passes);
}

uint64_t RenderedFrames(SongRenderer& renderer) {
    std::vector<int16_t> block(2 * 65536);
    uint64_t frames = 0;
    while (!renderer.Ended()) frames += renderer.Render(block.data(), 65536);
    return frames;
}

ItCell Command(int row, int command, int parameter) { return ItCell{row, 0, -1, -1, -1, command, parameter}; }

class ShortPatternTest : public testing::TestWithParam<ShortSong> {};

TEST_P(ShortPatternTest, PlaysEveryRowAndEndsThePassWhereTheSongComesBack) {
    const std::vector<uint8_t> bytes = SongFile(GetParam());
    for (const int64_t passes : {1, 2}) {
        const std::unique_ptr<SongRenderer> renderer = Open(bytes, true, passes);
        const uint64_t expected =
            (GetParam().firstPassRows + uint64_t(passes - 1) * GetParam().laterPassRows) * kRowFrames;
        EXPECT_EQ(renderer->Duration(), expected) << passes << " passes";
        EXPECT_EQ(RenderedFrames(*renderer), expected) << passes << " passes";
    }
}

TEST_P(ShortPatternTest, IsRefusedWithoutTheFullFormat) {
    try {
        Open(SongFile(GetParam()), false, 1);
        ADD_FAILURE() << "loaded";
    } catch (const QuovelException& error) {
        EXPECT_STREQ(error.message, "Invalid pattern");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Songs, ShortPatternTest,
    testing::Values(
        ShortSong{"OneRowAlone", {1}, {0, 255}, {}, 1, 1},
        ShortSong{"ThirtyOneRowsThenOne", {31, 1}, {0, 1, 255}, {}, 32, 32},
        // C05 on row 0 of a 64-row pattern: the 31-row one from row 5 on.
        ShortSong{
            "BreakIntoAShortPattern", {64, 31}, {0, 1, 255}, {{0, Command(0, CMD_PATTERN_BREAK, 5)}}, 1 + 26, 1 + 26},
        // C30: the short pattern's last row.
        ShortSong{"BreakToTheLastRow", {64, 31}, {0, 1, 255}, {{0, Command(0, CMD_PATTERN_BREAK, 30)}}, 2, 2},
        // C31: a row the short pattern lacks, so row 0.
        ShortSong{
            "BreakBeyondTheLastRow", {64, 31}, {0, 1, 255}, {{0, Command(0, CMD_PATTERN_BREAK, 31)}}, 1 + 31, 1 + 31},
        // B02 on row 3: the one-row pattern at order 2, then the end marker back to order 0.
        ShortSong{"JumpIntoAOneRowPattern",
                  {64, 31, 1},
                  {0, 1, 2, 255},
                  {{0, Command(3, CMD_POSITION_JUMP, 2)}},
                  4 + 1,
                  4 + 1},
        // A one-row intro, then a two-row pattern whose last row jumps back to itself.
        ShortSong{"OneRowIntroThenALoop", {1, 2}, {0, 1, 255}, {{1, Command(1, CMD_POSITION_JUMP, 1)}}, 1 + 2, 2}),
    CaseName());

}  // namespace
