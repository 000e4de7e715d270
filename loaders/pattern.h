#pragma once

#include <cstdint>
#include <vector>

#include "loaders/it_format.h"

class LoadBudget;
class QINPUT;

// One decoded cell. A field whose mask bit is clear holds no meaning.
struct PatternCell {
    uint8_t mask;
    uint8_t note;
    uint8_t instrument;
    uint8_t volumeColumn;
    uint8_t command;
    uint8_t parameter;
};

// A pattern, re-packed at load time into rows that each stand by themselves, with an index of where
// each row starts, so that any row can be fetched during playback by one scan of its own bytes.
class Pattern {
public:
    // Reads and converts the packed pattern at fileOffset (0 or negative: an empty 64-row pattern),
    // spending the packed bytes and the rows' work before they are read and the rows' memory after.
    // Raises "Invalid pattern" for a row count outside fewestRows..kMaxPatternRows, and the budget's
    // message when it runs out.
    // Packed rows cut short by the block's or the file's end stop there.
    void Load(QINPUT& stream, int32_t fileOffset, LoadBudget& budget, uint16_t fewestRows);
    // Fills cells[0..63] with row `row`, reading only that row's bytes; a row outside 0..rowCount-1
    // gives 64 empty cells. On the audio thread (see TickFunction).
    void FetchRow(int32_t row, PatternCell* cells) const noexcept;
    // One more than the highest channel that a cell of the pattern fills; 0 for an empty pattern.
    int32_t ChannelsUsed() const;

    std::vector<uint8_t> data;
    std::vector<uint32_t> rowOffsets;
    uint16_t rowCount = 0;
};
