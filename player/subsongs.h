#pragma once

#include <cstdint>
#include <vector>

#include "player/song_timing.h"

class Song;

// The songs an order list holds. The first is the song as the player plays it, from order 0. Each
// further one begins at the first order entry that holds a pattern of the song and that no earlier song
// reaches (such songs stand after the first one's end marker, as the music of a game's other scenes
// often does): it starts as a song starts, with the sequencer at that entry, and its pass ends where it
// comes back to a row it has played or reaches an end marker, after which a loop starts it again at its
// own first entry.
// The songs are followed by the rules they are played by.
std::vector<SongStart> FindSubsongs(const Song& song, const PlaybackRules& rules);
