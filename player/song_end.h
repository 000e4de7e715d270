#pragma once

#include <cstdint>
#include <vector>

class ItModule;

// Finds where the song ends: a pass ends when the sequencer is about to play a position (order entry and
// row) that it has already played in that pass, after a jump back or the wrap at the end of the order
// list. The tick that begins that row is the first tick of the next pass.
class SongEndWatch {
public:
    // passes: how many passes the song lasts; 0 or less: it never ends.
    SongEndWatch(const ItModule& module, int64_t passes);

    // Called right after every HandleTick; true when this tick begins the pass after the last one.
    bool TickEndsSong(const ItModule& module) noexcept;

private:
    std::vector<bool> played;  // order entry * rowsPerOrder + row
    uint32_t rowsPerOrder;
    int64_t passesLeft;
};
