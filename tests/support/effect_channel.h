#pragma once

// A fixture for the few effect tests that no song can drive: the playback state of a loaded and started
// one-sample module, whose channel 0 is run tick by tick through the effect step alone, with the fields
// a test cares about set directly. It serves the invariants over channel states that no song reaches,
// the check that an effect step changes nothing at all, and ticks run without the row's first. Every
// other effect test plays a song through the whole engine (effect_song.h).

#include <cstdint>

#include "player/playback_state.h"
#include "support/recording_driver.h"

// A cell for channel 0; a negative field is absent.
struct EffectCell {
    int volumeColumn = -1;
    int command = -1;
    int parameter = 0;
};

class EffectChannel {
public:
    EffectChannel();

    PlaybackState& State() { return state; }
    Channel& Get() { return state.channels[0]; }
    // Puts the cell in channel 0 for the ticks that follow.
    void SetCell(const EffectCell& cell);
    // One tick of the effect step as the channel step runs it: the one-tick flags are cleared first.
    void RunTick(uint8_t tick);
    // Ticks 0..speed-1 of one row with the cell.
    void RunRow(const EffectCell& cell, uint8_t speed);

private:
    PlaybackState state{};
    PlaybackRules rules;  // the player's
};
