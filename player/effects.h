#pragma once

#include <cstdint>

class PlaybackRules;
class RandomGenerator;
struct Channel;
struct MidiMacros;
struct SequencerState;
struct Voice;

// How the channel's pitch slides (E, F, G and the volume column's): by the slide tables, in steps of 1/16
// semitone (the extra fine ones 1/64), or, by the tracker's rules for a song without linear slides, on
// the Amiga period of the sample's C-5 rate, four units a step (one an extra fine step).
struct PitchSlides {
    bool onPeriods;
    uint32_t c5Speed;  // the channel's sample's, for the periods
};

// What the effects of channel `channel` may change besides the channel itself: the song's speed, tempo,
// global volume, pending jump or break and the row's delays and loop, the voices (S70..S72 act on the
// channel's background voices, SCx on its note), and the random generator (the random waveforms); the
// rules they are played by; and where the cell stands in the row: the tick its note and volume column
// act on (a note delay's, else 0), and whether this tick is the one they act on.
struct EffectTargets {
    SequencerState& sequencer;
    Voice* voices;
    RandomGenerator& random;
    const PlaybackRules& rules;
    PitchSlides slides;
    int32_t channel;
    uint16_t cellTick;
    bool cellActs;
    const MidiMacros& macros;
};

// The effects of the channel's cell for one tick, from the cell's tick on: the volume column's effect
// ranges (their first tick the one the cell acts on), then the commands A..Y with their memories (their
// first tick the row's, each time it plays). They never call the driver: everything reaches the voice
// through the channel's hand-over. On the audio thread.
void ProcessEffects(Channel& channel, const EffectTargets& targets);
