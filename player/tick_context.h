#pragma once

#include <cstdint>

class Driver;
class PlaybackRules;
class Song;
struct PlaybackState;

// What one tick of the engine works on: the song's records and the rules it is played by, only read;
// the playback state, which the tick moves on; the driver the voices sound on; and the channels whose
// cells are passed over (bit ch for channel ch).
struct TickContext {
    const Song& song;
    const PlaybackRules& rules;
    PlaybackState& state;
    Driver& driver;
    uint64_t mutedChannels;
};
