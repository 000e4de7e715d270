#include "tools/render/song_end.h"

#include <algorithm>

#include "player/it_module.h"

namespace {

// Order entries are 8-bit, so the sequencer can stand on 256 of them.
constexpr uint32_t kOrderPositions = 256;
// At least the 64 rows of an empty pattern, which is what a pattern that is not in the file plays as.
constexpr uint32_t kMinRowsPerOrder = 64;

}  // namespace

SongEndWatch::SongEndWatch(const ItModule& module, int32_t passes) : passesLeft(passes) {
    uint32_t rows = kMinRowsPerOrder;
    for (const Pattern& pattern : module.song.patterns) rows = std::max<uint32_t>(rows, pattern.rowCount);
    rowsPerOrder = rows;
    played.assign(size_t(kOrderPositions) * rowsPerOrder, false);
}

bool SongEndWatch::TickEndsSong(const ItModule& module) {
    // A row is fetched exactly on the ticks that leave the counter at 0 while the song moves (speed not
    // 0); currentRow is still -1 on the one tick 0 that fetches nothing, the first at initial speed 255.
    if (module.tick != 0 || module.speed == 0 || module.currentRow < 0) return false;
    const uint32_t row = uint32_t(module.currentRow);
    if (row >= rowsPerOrder) return false;
    const size_t position = size_t(module.currentOrder) * rowsPerOrder + row;
    if (played[position]) {
        if (--passesLeft == 0) return true;
        std::fill(played.begin(), played.end(), false);
    }
    played[position] = true;
    return false;
}
