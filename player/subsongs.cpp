#include "player/subsongs.h"

#include <algorithm>
#include <bitset>

#include "drivers/output_format.h"
#include "loaders/song.h"

namespace {

constexpr uint32_t kOrderEntries = 256;  // the sequencer's order index is 8-bit
constexpr uint32_t kPatternNumbers = ORDER_SKIP;  // order list values below the markers

}  // namespace

std::vector<SongStart> FindSubsongs(const Song& song, const PlaybackRules& rules) {
    uint32_t rowsPerOrder = kEmptyPatternRows;
    for (const Pattern& pattern : song.patterns) rowsPerOrder = std::max<uint32_t>(rowsPerOrder, pattern.rowCount);
    std::bitset<kOrderEntries> reached;
    // By the earlier songs, and by this one: order entry * rowsPerOrder + row.
    std::bitset<kOrderEntries * kMaxPatternRows> visited, visitedNow;
    std::vector<SongStart> songs;
    SongStart next{0, false};
    for (;;) {
        songs.push_back(next);
        // The rows of the pass, as far as no earlier song has played them: from a row an earlier song
        // played on, the rows follow as they did for it (each row's next follows from its own cells), so
        // they reach no entry it did not reach. Its own pass may play a row again (a pattern loop goes
        // back) and ends by itself. A song that never moves (speed 0) reaches its first one.
        reached[next.firstOrder] = true;
        SongTiming timing(song, rules, kOutputMixRate, next, 1);
        SongTiming::RowStart row;
        visitedNow.reset();
        while (timing.NextRow(row) && !row.songEnds) {
            const size_t position = size_t(row.position.order) * rowsPerOrder + uint32_t(row.position.row);
            if (visited[position]) break;
            visitedNow[position] = true;
            reached[row.position.order] = true;
        }
        visited |= visitedNow;
        const uint32_t entries = std::min<uint32_t>(song.ordNum, kOrderEntries);
        uint32_t first = 0;
        while (first < entries) {
            const uint8_t pattern = song.OrderAt(first);
            if (!reached[first] && pattern < kPatternNumbers && song.PatternAt(pattern) != nullptr) break;
            ++first;
        }
        if (first == entries) return songs;
        next = SongStart{uint8_t(first), true};
    }
}
