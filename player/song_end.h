#pragma once

#include <bitset>
#include <cstdint>

#include "loaders/it_format.h"

class Song;
struct SequencerState;

// Finds where the song ends: a pass ends when the sequencer is about to play a position (order entry and
// row) that it has already played in that pass, after a jump back or the wrap at the end of the order
// list, but not a pattern loop's jump back (the rows it plays again count afresh); for a song that
// begins later in the order list also where it goes through an end marker. The
// tick that begins the row is the first tick of the next pass. A plain value: a copy goes on counting
// from where the original stood.
class SongEndWatch {
public:
    // passes: how many passes the song lasts; 0 or less: it never ends.
    SongEndWatch(const Song& song, int64_t passes, bool endMarkerEndsPass = false);

    // Called right after every tick of the sequencer; true when this tick begins the pass after the last.
    bool TickEndsSong(const SequencerState& sequencer) noexcept;
    // True when the last tick given began a pass after the first.
    bool PassBeganThisTick() const { return passBegan; }
    // The passes that have ended so far.
    int64_t PassesDone() const { return passesDone; }
    // True when the watch stands as `other` does but for the passes counted: from here both end the
    // same passes at the same rows.
    bool SameCourseAs(const SongEndWatch& other) const;
    // Counts `passes` more passes as ended, as if they had been played (fewer than are left).
    void CountPasses(int64_t passes);
    // True once a pass has played more rows than any but endlessly nested pattern loops play: from then
    // on the song never ends.
    bool Endless() const { return rowsThisPass > kMostRowsOfAPass; }

private:
    // Order entries are 8-bit, so the sequencer can stand on 256 of them, each of at most
    // kMaxPatternRows rows.
    static constexpr uint32_t kOrderPositions = 256;
    // Without pattern loops a pass plays each position at most once. Loops play rows again, and the
    // loops of many channels, nested, multiply so (64 channels of up to 15 times each) that such a pass
    // would as good as never end: past sixteen times every position, the song counts as endless.
    static constexpr uint32_t kMostRowsOfAPass = 16 * kOrderPositions * kMaxPatternRows;

    std::bitset<kOrderPositions * kMaxPatternRows> played;  // order entry * rowsPerOrder + row
    uint32_t rowsPerOrder;
    int64_t passesLeft;
    int64_t passesDone = 0;
    bool endMarkerEndsPass;
    bool passBegan = false;
    uint32_t rowsThisPass = 0;
};
