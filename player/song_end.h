#pragma once

#include <bitset>
#include <cstdint>

#include "loaders/it_format.h"

class ItModule;

// Finds where the song ends: a pass ends when the sequencer is about to play a position (order entry and
// row) that it has already played in that pass, after a jump back or the wrap at the end of the order
// list. The tick that begins that row is the first tick of the next pass. A plain value: a copy goes on
// counting from where the original stood.
class SongEndWatch {
public:
    // passes: how many passes the song lasts; 0 or less: it never ends.
    SongEndWatch(const ItModule& module, int64_t passes);

    // Called right after every HandleTick; true when this tick begins the pass after the last one.
    bool TickEndsSong(const ItModule& module) noexcept;

private:
    // Order entries are 8-bit, so the sequencer can stand on 256 of them, each of at most
    // kMaxPatternRows rows.
    static constexpr uint32_t kOrderPositions = 256;

    std::bitset<kOrderPositions * kMaxPatternRows> played;  // order entry * rowsPerOrder + row
    uint32_t rowsPerOrder;
    int64_t passesLeft;
};
