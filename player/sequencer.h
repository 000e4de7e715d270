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
// The effects change speed, tempo, global volume, jump and break; the song's position moves only here.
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
    // The position whose row this tick began, if it began one.
    std::optional<SongPosition> RowStartedThisTick() const;

    uint8_t globalVolume;
    int32_t currentRow;
    uint8_t speed;
    uint8_t tick;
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
};
