#pragma once

#include <cstdint>

struct SequencerState;

// The commands that move the song itself rather than a channel's sound: A (speed), B (position jump),
// C (pattern break), T (tempo), V (global volume) and W (global volume slide), T and W with the channel's
// own memory of their parameters. The channel step applies them among the other effects; the song's
// timing (song_timing.h) follows them alone, so both take them from here.
bool IsSongCommand(uint8_t command);

// A channel's memories of the song commands' parameters.
struct SongCommandMemory {
    uint8_t& tempo;
    uint8_t& globalVolumeSlide;
};

// One tick of a song command of a channel (firstTick: the row's first).
void ApplySongCommand(SequencerState& sequencer, SongCommandMemory memory, uint8_t command, uint8_t parameter,
                      bool firstTick);
