#pragma once

#include <cstdint>

struct SequencerState;

// The commands that move the song itself rather than a channel's sound: A (speed), B (position jump),
// C (pattern break) and T (tempo, with the channel's own memory of its parameter). The channel step
// applies them among the other effects; the song's timing (song_timing.h) follows them alone, so both
// take them from here.
bool IsSongCommand(uint8_t command);
// One tick of a song command of a channel whose T memory is tempoMemory (firstTick: the row's first).
void ApplySongCommand(SequencerState& sequencer, uint8_t& tempoMemory, uint8_t command, uint8_t parameter,
                      bool firstTick);
