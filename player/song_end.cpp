#include "player/song_end.h"

#include <algorithm>

#include "player/it_module.h"

namespace {

// Order entries are 8-bit, so the sequencer can stand on 256 of them.
constexpr uint32_t kOrderPositions = 256;

}  // namespace

SongEndWatch::SongEndWatch(const ItModule& module, int64_t passes) : passesLeft(passes) {
    // At least the rows of an empty pattern, which is what a pattern that is not in the file plays as.
    uint32_t rows = kEmptyPatternRows;
    for (const Pattern& pattern : module.song.patterns) rows = std::max<uint32_t>(rows, pattern.rowCount);
    rowsPerOrder = rows;
    played.assign(size_t(kOrderPositions) * rowsPerOrder, false);
}

bool SongEndWatch::TickEndsSong(const ItModule& module) noexcept {
    const std::optional<SongPosition> started = module.RowStartedThisTick();
    if (!started || uint32_t(started->row) >= rowsPerOrder) return false;
    const size_t position = size_t(started->order) * rowsPerOrder + uint32_t(started->row);
    if (played[position]) {
        if (passesLeft > 0 && --passesLeft == 0) return true;
        std::fill(played.begin(), played.end(), false);
    }
    played[position] = true;
    return false;
}
