#pragma once

#include <cstdint>
#include <optional>

#include "loaders/it_format.h"
#include "loaders/pattern.h"

class Song;

// A place in the song: an entry of the order list and a row of the pattern it names.
struct SongPosition {
    uint8_t order;
    int32_t row;
    bool operator==(const SongPosition& other) const { return order == other.order && row == other.row; }
};

// Where the song stands and how fast it moves: the order entry, row and tick, the speed, tempo and
// global volume, the pending jump and break (each the target + 1, 0 for none), and the row being played.
// The effects change speed, tempo, global volume, jump and break, and under the tracker's rules the
// row's delays and a pattern loop's jump (row_commands.h); the song's position moves only here.
struct SequencerState {
    // Start: before the first row of the first order entry, at the header's speed, tempo and global
    // volume (a header tempo of 0 counts as 125).
    void Start(const Song& song);
    // Before the first tick: the song starts at order entry `order` instead, and its end marker brings it
    // back there.
    void BeginAtOrder(const Song& song, uint8_t order);
    // One tick: the tick counter moves, and when a row is due the song position follows the order list,
    // the pending jump and break, and fetches the row into rowCells. On the audio thread.
    void AdvanceTick(const Song& song) noexcept;
    // The position whose row this tick began, if it began one. A row played again by a pattern delay is
    // not begun again.
    std::optional<SongPosition> RowStartedThisTick() const;
    // This tick is the first of the row, the first time it plays: where notes and the row's commands act.
    bool RowBegins() const { return tick == 0 && rowRepetition == 0; }

    uint8_t globalVolume;
    int32_t currentRow;
    uint8_t speed;
    // The tick within the row, each time it plays: 0 .. speed + rowTickDelay - 1 (wider than the speed
    // since fine pattern delays lengthen the row).
    uint16_t tick;
    uint8_t tempo;
    uint8_t currentOrder;
    uint8_t currentPatternIndex;
    uint16_t breakRow;
    uint16_t jumpOrder;
    PatternCell rowCells[kChannelCount];
    // Where an end marker of the order list (or its end) brings the song back: 0, or the first order of
    // a song that begins later in the list.
    uint8_t firstOrder;
    // Set when this tick's move went through an end marker back to firstOrder.
    uint8_t wrappedAtEnd;
    // The row's delays, set on its first tick: the times it plays again after this one (SEx, the first
    // of the row in channel order, SE0 too: rowDelaySeen), which time this is (0 the first), and the
    // ticks each time lasts beyond the speed (S6x, summed over the row).
    uint8_t rowRepeatsLeft;
    uint8_t rowRepetition;
    uint16_t rowTickDelay;
    uint8_t rowDelaySeen;
    // A pattern loop's jump back at the end of the row: the row + 1, 0 for none (SBx).
    uint16_t loopRow;
    // Set when this tick's move was a loop's jump back: the row it left + 1, 0 for none.
    uint16_t loopedFrom;
};
