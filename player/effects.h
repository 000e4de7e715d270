#pragma once

#include <cstdint>

class RandomGenerator;
struct Channel;
struct SequencerState;
struct Voice;

// What the effects of channel `channel` may change besides the channel itself: the song's speed, tempo,
// global volume and pending jump or break, the voices (S70..S72 act on the channel's background
// voices), and the random generator (the random waveform).
struct EffectTargets {
    SequencerState& sequencer;
    Voice* voices;
    RandomGenerator& random;
    int32_t channel;
};

// The effects of the channel's cell for one tick (the row's first when the song's tick is 0): the
// volume column's effect ranges, then the commands A..Y with their memories. They never call the
// driver: everything reaches the voice through the channel's hand-over. On the audio thread.
void ProcessEffects(Channel& channel, const EffectTargets& targets);
