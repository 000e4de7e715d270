#include "player/song_end.h"

#include <algorithm>

#include "player/it_module.h"

SongEndWatch::SongEndWatch(const ItModule& module, int64_t passes) : passesLeft(passes) {
    // At least the rows of an empty pattern, which is what a pattern that is not in the file plays as.
    uint32_t rows = kEmptyPatternRows;
    for (const Pattern& pattern : module.SongRecords().patterns) rows = std::max<uint32_t>(rows, pattern.rowCount);
    rowsPerOrder = rows;
}

bool SongEndWatch::TickEndsSong(const ItModule& module) noexcept {
    const std::optional<SongPosition> started = module.RowStartedThisTick();
    if (!started || uint32_t(started->row) >= rowsPerOrder) return false;
    const size_t position = size_t(started->order) * rowsPerOrder + uint32_t(started->row);
    if (played[position]) {
        if (passesLeft > 0 && --passesLeft == 0) return true;
        played.reset();
    }
    played[position] = true;
    return false;
}
