#pragma once

#include <cstdint>

class PlaybackRules;
struct SequencerState;

// A channel's pattern loop: the row SB0 marked (or the row after a loop that ended), and the times its
// rows are still to play again, 0 when no loop counts.
struct PatternLoop {
    uint8_t startRow;
    uint8_t repeatsLeft;
};

// The commands that shape the song's rows rather than a channel's sound, played by the tracker's rules:
// SEx (pattern delay: the row plays x more times), S6x (fine pattern delay: each time lasts x more
// ticks) and SBx (pattern loop). They act on the row's first tick, the first time it plays; the channel
// step applies them among the other effects, and the song's timing (song_timing.h) follows them with the
// song commands, so both take them from here.
bool IsRowCommand(const PlaybackRules& rules, uint8_t command, uint8_t parameter);
// The row command S`parameter` of a channel whose loop is `loop`, on the row's first tick.
void ApplyRowCommand(SequencerState& sequencer, PatternLoop& loop, uint8_t parameter);
