#pragma once

#include <cstdint>

class Driver;
class Song;
struct PlaybackState;

// What one tick of the engine works on: the song's records, only read; the playback state, which the
// tick moves on; and the driver the voices sound on.
struct TickContext {
    const Song& song;
    PlaybackState& state;
    Driver& driver;
};
