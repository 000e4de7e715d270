/*
 * Checks how packed pattern records are decoded into the internal rows, and which records are
 * refused. A fixture writes a record behind filler bytes, Load decodes it under a budget, and
 * FetchRow spreads one row over an array of channel cells for comparison. Where the stored form
 * matters, the tests read the bytes between two row offsets: entries of channel number plus one,
 * mask and fields, closed by a zero byte. The packed form also remembers the last mask and values
 * of each channel, so its rows must be decoded in order from the first.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "io/quovel_exception.h"
#include "loaders/load_limits.h"
#include "loaders/pattern.h"
#include "support/case_name.h"
#include "support/it_writer.h"
#include "support/pattern_cells.h"

namespace {

// The record cannot sit at offset 0, because Load takes an offset of zero or less as an empty
// pattern.
constexpr int32_t kPatternAt = 16;  // the fixtures put the pattern record behind 16 filler bytes

std::vector<uint8_t> PatternFile(const ItPattern& pattern) {
    std::vector<uint8_t> bytes(kPatternAt, 0xEE);
    const std::vector<uint8_t> record = BuildPatternRecord(pattern);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

// Loads with the budget of a file of the stream's size, as the song's loader gives it.
void LoadAt(Pattern& pattern, MemoryStream& memory, int32_t offset, uint16_t fewestRows = kMinPatternRows) {
    // A fresh budget for each load keeps one load's spending from affecting the next.
    LoadBudget budget(memory.Stream().Size());
    pattern.Load(memory.Stream(), offset, budget, fewestRows);
}

// The stream is gone once this returns, so the pattern must hold its decoded bytes itself.
Pattern LoadPattern(const ItPattern& record) {
    MemoryStream memory(PatternFile(record));
    Pattern pattern;
    LoadAt(pattern, memory, kPatternAt);
    return pattern;
}

// Takes the packed bytes as they are, so that tests can write malformed rows. The default of 32
// rows is the least that loads without the full format; rows for which no bytes are given come out
// empty.
ItPattern Packed(std::vector<uint8_t> rows, uint16_t rowCount = 32) {
    ItPattern pattern;
    pattern.rowCount = rowCount;
    pattern.packedRows = std::move(rows);
    return pattern;
}

// A plain array cannot be returned from a function, so Fetch hands it back inside this struct.
struct Row {
    PatternCell cells[kChannelCount];
};

Row Fetch(const Pattern& pattern, int32_t row) {
    // The zeroing matters: FetchRow writes the masks and the fields present, so absent fields
    // would otherwise be indeterminate.
    Row fetched = {};
    pattern.FetchRow(row, fetched.cells);
    return fetched;
}

int CountPresent(const Row& row) {
    int present = 0;
    for (const PatternCell& cell : row.cells) present += cell.mask != 0;
    return present;
}

// The bytes of one internal row.
std::vector<uint8_t> InternalRow(const Pattern& pattern, int row) {
    // A row ends where the next one begins, and the last row ends with the data. at() throws for a
    // row without an offset instead of reading past the table.
    const uint32_t begin = pattern.rowOffsets.at(row);
    const uint32_t end = row + 1 < pattern.rowCount ? pattern.rowOffsets[row + 1] : uint32_t(pattern.data.size());
    return std::vector<uint8_t>(pattern.data.begin() + begin, pattern.data.begin() + end);
}

}  // namespace

TEST(PatternTest, OffsetZeroOrNegativeGivesSixtyFourEmptyRows) {
    for (int32_t offset : {0, -1, INT32_MIN}) {
        // The stream is full of bytes that would decode as channel entries, so reading it by
        // mistake would show up as cells.
        MemoryStream memory(std::vector<uint8_t>(64, 0x81));
        Pattern pattern;
        LoadAt(pattern, memory, offset);
        EXPECT_EQ(pattern.rowCount, 64);
        // An empty row is just its end byte, hence 64 zeros for 64 rows.
        EXPECT_EQ(pattern.data, std::vector<uint8_t>(64, 0));
        for (int32_t row = 0; row < 64; ++row) EXPECT_EQ(CountPresent(Fetch(pattern, row)), 0);
    }
}

struct RowCountCase {
    const char* name;
    uint16_t rows;
    bool loads;          // by default: 32..200 rows
    bool loadsWithFull;  // with the full format: 1..200 rows
};

void PrintTo(const RowCountCase& c, std::ostream* out) { *out << c.name; }

class PatternRowCountTest : public testing::TestWithParam<RowCountCase> {};

TEST_P(PatternRowCountTest, LoadsWithinItsBoundsAndIsInvalidOutside) {
    const RowCountCase& c = GetParam();
    // The same record is tried against both minimums. 1 and 31 rows load with the full format
    // alone, while 0 and 201 are refused either way.
    for (const bool full : {false, true}) {
        MemoryStream memory(PatternFile(Packed({}, c.rows)));
        Pattern pattern;
        try {
            LoadAt(pattern, memory, kPatternAt, full ? kFullFormatMinPatternRows : kMinPatternRows);
            // Both outcomes carry a check, here and in the handler, so a wrong load fails as
            // surely as a wrong refusal.
            EXPECT_TRUE(full ? c.loadsWithFull : c.loads) << c.rows << " rows loaded, full format " << full;
            EXPECT_EQ(pattern.rowCount, c.rows);
            EXPECT_EQ(pattern.rowOffsets.size(), c.rows);
        } catch (const QuovelException& error) {
            EXPECT_FALSE(full ? c.loadsWithFull : c.loads) << c.rows << " rows refused, full format " << full;
            EXPECT_STREQ(error.message, "Invalid pattern");
            // A refused load leaves the pattern empty, with no half-decoded rows behind.
            EXPECT_EQ(pattern.rowCount, 0);
            EXPECT_TRUE(pattern.data.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PatternRowCountTest,
                         testing::Values(RowCountCase{"None", 0, false, false}, RowCountCase{"One", 1, false, true},
                                         RowCountCase{"ThirtyOne", 31, false, true},
                                         RowCountCase{"ThirtyTwo", 32, true, true},
                                         RowCountCase{"TwoHundred", 200, true, true},
                                         RowCountCase{"TwoHundredAndOne", 201, false, false},
                                         RowCountCase{"Most", 65535, false, false}),
                         CaseName());

TEST(PatternTest, OffsetPastTheEndIsInvalid) {
    MemoryStream memory(PatternFile(Packed({})));
    Pattern pattern;
    EXPECT_THROW(LoadAt(pattern, memory, 100000), QuovelException);
}

// Each pattern pays for the packed bytes it reads and the work of decoding its rows, before it reads
// them, and for the rows it keeps: a budget too small for them refuses the pattern without reading, and
// says that the budget ran out, and where; one that the samples emptied names the samples.
TEST(PatternTest, SpendsItsPackedBytesAndItsRows) {
    const std::vector<uint8_t> rows = {0x81, 0x01, 60, 0, 0x82, 0x0F, 61, 2, 80, 1, 5, 0};
    MemoryStream memory(PatternFile(Packed(rows)));
    Pattern pattern;
    // A file size of 0 still grants some budget. The test measures it with Left() instead of
    // assuming an amount.
    LoadBudget budget(0);
    const uint64_t before = budget.Left();
    pattern.Load(memory.Stream(), kPatternAt, budget, kMinPatternRows);
    // Row 0 is stored in 4 bytes, row 1 in 8 and the 30 empty rows in 1 each, which makes 42; the
    // 32 offsets add 128, so 170 bytes are kept.
    const uint64_t kept = pattern.data.size() + pattern.rowOffsets.size() * sizeof(uint32_t);
    const uint64_t read = rows.size() + pattern.rowCount * kBudgetBytesPerDecodedRow;
    EXPECT_EQ(before - budget.Left(), read + kept);

    // The first case leaves read - 1, one short of what the read costs, and the patterns are
    // blamed although samples spent the rest. The second leaves nothing, so the samples are named.
    // The third asks for one more than the budget holds.
    const struct {
        LoadError spentBy;
        uint64_t spent;  // of the whole budget, before the pattern
        const char* message;
    } cases[] = {
        {LoadError::LoadBudgetBySamples, before - (read - 1), "Load budget exceeded by the patterns"},
        {LoadError::LoadBudgetBySamples, before, "Load budget exceeded by the samples"},
        {LoadError::LoadBudgetByInstruments, before + 1, "Load budget exceeded by the instruments"},
    };
    for (const auto& c : cases) {
        LoadBudget tooSmall(0);
        tooSmall.Spend(c.spent, c.spentBy);
        // Taken after the first spending, so the comparison below sees just what the refused load
        // took.
        const uint64_t left = tooSmall.Left();
        Pattern refused;
        try {
            refused.Load(memory.Stream(), kPatternAt, tooSmall, kMinPatternRows);
            ADD_FAILURE() << "loaded beyond the budget";
        } catch (const QuovelException& error) {
            EXPECT_STREQ(error.message, c.message);
        }
        EXPECT_EQ(tooSmall.Left(), left) << "nothing is spent on a refused read";
        EXPECT_TRUE(refused.data.empty());
    }
}

TEST(PatternTest, RememberedValueBitGivesTheChannelsLastValue) {
    // Mask 0x01 announces a note byte. Mask 0x10 announces none, so the 0 after it ends row 1 and
    // the note is the 60 of row 0. The decoded mask shows an ordinary CELL_NOTE, and readers need
    // not know about remembering.
    const Pattern pattern = LoadPattern(Packed({0x81, 0x01, 60, 0, 0x81, 0x10, 0}));
    const Row row1 = Fetch(pattern, 1);
    EXPECT_EQ(row1.cells[0].mask, CELL_NOTE);
    EXPECT_EQ(row1.cells[0].note, 60);
    EXPECT_EQ(CountPresent(row1), 1);
}

TEST(PatternTest, EntryWithoutNewMaskReusesTheLastMaskByte) {
    // Row 1 sets mask 0x12 (remembered note, new instrument); row 2 names the channel without a mask
    // byte, so 0x12 applies again: one instrument byte follows and the note is remembered.
    const Pattern pattern = LoadPattern(Packed({0x81, 0x03, 60, 5, 0, 0x81, 0x12, 7, 0, 0x01, 9, 0}));
    const Row row1 = Fetch(pattern, 1);
    EXPECT_EQ(row1.cells[0].mask, CELL_NOTE | CELL_INSTRUMENT);
    EXPECT_EQ(row1.cells[0].note, 60);
    // The new 7 replaces the 5 of row 0 and also becomes the remembered value.
    EXPECT_EQ(row1.cells[0].instrument, 7);
    const Row row2 = Fetch(pattern, 2);
    EXPECT_EQ(row2.cells[0].mask, CELL_NOTE | CELL_INSTRUMENT);
    EXPECT_EQ(row2.cells[0].note, 60);
    EXPECT_EQ(row2.cells[0].instrument, 9);
    EXPECT_EQ(CountPresent(Fetch(pattern, 3)), 0);
}

TEST(PatternTest, OnlyTheLowSixBitsOfTheChannelCount) {
    // 0x80 is channel 63 with a new mask; 0xC1 (65 | 0x80) is channel 0 with a new mask; 65 is channel 0.
    const Pattern pattern = LoadPattern(Packed({0x80, 0x01, 50, 0xC1, 0x01, 40, 0, 65, 41, 0}));
    // The channel is the byte without its top bit, minus one, in six bits: 0x80 gives -1, which
    // wraps to 63, and 0xC1 gives 64, which wraps to 0.
    const Row row0 = Fetch(pattern, 0);
    EXPECT_EQ(row0.cells[63].mask, CELL_NOTE);
    EXPECT_EQ(row0.cells[63].note, 50);
    EXPECT_EQ(row0.cells[0].note, 40);
    EXPECT_EQ(CountPresent(row0), 2);
    const Row row1 = Fetch(pattern, 1);
    // Byte 65 has no top bit, so channel 0 uses its mask 0x01 again and 41 is read as its note.
    EXPECT_EQ(row1.cells[0].mask, CELL_NOTE);
    EXPECT_EQ(row1.cells[0].note, 41);
    // Internal entries come in ascending channel order, whatever the file's order.
    EXPECT_EQ(InternalRow(pattern, 0), (std::vector<uint8_t>{1, CELL_NOTE, 40, 64, CELL_NOTE, 50, 0}));
}

TEST(PatternTest, ChannelTwiceInARowKeepsTheSecondEntryBuiltOnTheFirst) {
    // 0x16 is a remembered note plus a new instrument and volume. The note it recalls is the 60
    // set earlier in this same row, so values must be remembered entry by entry, not at the row's
    // end.
    const Pattern pattern = LoadPattern(Packed({0x82, 0x01, 60, 0x82, 0x16, 3, 32, 0}));
    const PatternCell cell = Fetch(pattern, 0).cells[1];
    EXPECT_EQ(cell.mask, CELL_NOTE | CELL_INSTRUMENT | CELL_VOLUME);
    EXPECT_EQ(cell.note, 60);
    EXPECT_EQ(cell.instrument, 3);
    EXPECT_EQ(cell.volumeColumn, 32);
    EXPECT_EQ(InternalRow(pattern, 0), (std::vector<uint8_t>{2, 7, 60, 3, 32, 0}));
}

TEST(PatternTest, CellWithoutFieldsGivesNoEntry) {
    // The mask 0x00 of channel 1 leaves nothing to store. The entry after it must still be read
    // from the right place.
    const Pattern pattern = LoadPattern(Packed({0x81, 0x00, 0x85, 0x08, 1, 2, 0}));
    EXPECT_EQ(InternalRow(pattern, 0), (std::vector<uint8_t>{5, CELL_COMMAND, 1, 2, 0}));
    EXPECT_EQ(InternalRow(pattern, 1), std::vector<uint8_t>{0});
}

TEST(PatternTest, FetchRowOutsideThePatternGivesEmptyCellsAndTouchesOnlyMasks) {
    const Pattern pattern = LoadPattern(Packed({0x81, 0x01, 60, 0}, 40));
    for (int32_t row : {-1, 40, 1000}) {
        Row fetched;
        // The 99s and the full mask are markers: a cleared mask and a surviving 99 show exactly
        // what FetchRow writes. Callers must test the mask before they use a field.
        for (PatternCell& cell : fetched.cells) cell = {0xFF, 99, 99, 99, 99, 99};
        pattern.FetchRow(row, fetched.cells);
        for (const PatternCell& cell : fetched.cells) {
            EXPECT_EQ(cell.mask, 0);
            EXPECT_EQ(cell.note, 99);
        }
    }
    Row fetched;
    for (PatternCell& cell : fetched.cells) cell = {0xFF, 99, 99, 99, 99, 99};
    pattern.FetchRow(0, fetched.cells);
    EXPECT_EQ(fetched.cells[0].note, 60);
    EXPECT_EQ(fetched.cells[0].instrument, 99) << "an absent field keeps what it held";
    EXPECT_EQ(fetched.cells[1].mask, 0);
    EXPECT_EQ(fetched.cells[1].note, 99);
}

TEST(PatternTest, WriterCellsComeBackExactly) {
    // A fixed seed gives the same cells on each run, so a failure can be repeated.
    std::mt19937 random(7);
    ItPattern record;
    record.rowCount = 100;
    std::vector<std::vector<PatternCell>> expected(100, std::vector<PatternCell>(kChannelCount, PatternCell{}));
    for (int row = 0; row < 100; ++row) {
        for (int ch = 0; ch < kChannelCount; ++ch) {
            const int fields = random() % 16;
            // Skips about two cells in three, so that rows have gaps between channels and the
            // masks and remembered values vary.
            if (fields == 0 || random() % 3 != 0) continue;
            ItCell cell{row, ch};
            PatternCell& want = expected[row][ch];
            // The low four mask bits pick the fields. Command and parameter share one bit, so they
            // come and go together.
            want.mask = static_cast<uint8_t>(fields);
            if (fields & CELL_NOTE) cell.note = want.note = static_cast<uint8_t>(random() % 256);
            if (fields & CELL_INSTRUMENT) cell.instrument = want.instrument = static_cast<uint8_t>(random() % 256);
            if (fields & CELL_VOLUME) cell.volume = want.volumeColumn = static_cast<uint8_t>(random() % 256);
            if (fields & CELL_COMMAND) {
                cell.command = want.command = static_cast<uint8_t>(random() % 256);
                cell.parameter = want.parameter = static_cast<uint8_t>(random() % 256);
            }
            record.cells.push_back(cell);
        }
    }
    const Pattern pattern = LoadPattern(record);
    ASSERT_EQ(pattern.rowCount, 100);
    for (int row = 0; row < 100; ++row) {
        const Row fetched = Fetch(pattern, row);
        for (int ch = 0; ch < kChannelCount; ++ch) {
            // The first mismatch ends the test; otherwise one decoding slip could report up to
            // 6400 cells.
            ASSERT_TRUE(SameCell(fetched.cells[ch], expected[row][ch])) << "row " << row << " channel " << ch;
        }
    }
}

// 200 rows of 64 full cells, packed small, pass what 16-bit row offsets reach once decoded.
TEST(PatternTest, FullPatternOutgrowsSixteenBitOffsets) {
    const Pattern pattern = LoadPattern(DenseItPattern());
    // A full cell takes 7 bytes: channel, mask and five values. With the end byte a row has 449
    // bytes, so row 199 begins at 199 * 449 = 89351.
    EXPECT_EQ(pattern.data.size(), 200u * (64 * 7 + 1));
    EXPECT_GT(pattern.rowOffsets[199], 65535u);
    const Row last = Fetch(pattern, 199);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        EXPECT_EQ(last.cells[ch].mask, 0x0F);
        EXPECT_EQ(last.cells[ch].note, 60);
        // Instrument and parameter differ from channel to channel, so a shifted or truncated
        // offset cannot pass unnoticed.
        EXPECT_EQ(last.cells[ch].instrument, ch + 1);
        EXPECT_EQ(last.cells[ch].volumeColumn, 64);
        EXPECT_EQ(last.cells[ch].command, 1);
        EXPECT_EQ(last.cells[ch].parameter, ch);
    }
}

// Packed rows cut by the block's end: decoding stops there, the entry the end cuts short is dropped,
// and every later row is empty.
struct TruncationCase {
    const char* name;
    std::vector<uint8_t> rows;
    // When set, this is the length the record claims, which may disagree with the bytes in rows.
    std::optional<uint16_t> packedLength;
    int notesInRow0;
};

void PrintTo(const TruncationCase& row, std::ostream* out) {
    *out << row.name;
}

class PatternTruncationTest : public testing::TestWithParam<TruncationCase> {};

TEST_P(PatternTruncationTest, DecodingStaysInsideTheBlock) {
    const TruncationCase& c = GetParam();
    ItPattern record = Packed(c.rows, 64);
    record.packedLength = c.packedLength;
    const Pattern pattern = LoadPattern(record);
    ASSERT_EQ(pattern.rowCount, 64);
    const Row row0 = Fetch(pattern, 0);
    // A length of 3 still covers the whole entry with note 60, so row 0 keeps it even though its
    // end byte lies outside; the 61 of the next row is not reached. In the second_entry_cut case
    // mask 0x03 wants two values but finds one, so that entry goes and the first stays.
    EXPECT_EQ(CountPresent(row0), c.notesInRow0);
    if (c.notesInRow0 > 0) {
        EXPECT_EQ(row0.cells[0].note, 60);
    }
    // Rows after the cut must exist and be empty, so the row count of the record holds even when
    // its bytes run out.
    for (int32_t row = 1; row < 64; ++row) EXPECT_EQ(CountPresent(Fetch(pattern, row)), 0) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternTruncationTest,
    testing::Values(TruncationCase{"entry_cut_in_its_values", {0x81, 0x0F, 60, 1}, std::nullopt, 0},
                    TruncationCase{"entry_cut_before_its_mask", {0x81}, std::nullopt, 0},
                    TruncationCase{"row_without_end_byte", {0x81, 0x01, 60}, std::nullopt, 1},
                    TruncationCase{"length_shorter_than_rows", {0x81, 0x01, 60, 0, 0x81, 0x01, 61, 0}, 3, 1},
                    TruncationCase{"length_past_end_of_file", {0x81, 0x01, 60, 0}, 60000, 1},
                    TruncationCase{"second_entry_cut", {0x81, 0x01, 60, 0x82, 0x03, 61}, std::nullopt, 1}),
    CaseName());
