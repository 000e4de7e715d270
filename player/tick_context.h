#pragma once

#include <cstdint>

class Driver;
class PlaybackRules;
class Song;
struct PlaybackState;

// What one tick of the engine works on: the song's records and the rules it is played by, only read;
// the playback state, which the tick moves on; and the driver the voices sound on.
struct TickContext {
    const Song& song;
    const PlaybackRules& rules;
    PlaybackState& state;
    Driver& driver;
};
