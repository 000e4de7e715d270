#pragma once

// Small songs that sound from their first tick on, for tests that play through the whole program or the
// library.

#include <cstdint>
#include <vector>

// Sample mode, one looped square-wave sample, a C-5 on row 0 of channel 0 and a second note on
// channel 1 half-way through; the song loops.
std::vector<uint8_t> PlayedSongBytes();
// The same song with its sample stored compressed, in stereo with the same wave on both sides: loaded
// with the full format it sounds exactly as the first.
std::vector<uint8_t> CompressedPlayedSongBytes();
// Three songs in one order list: order 0 alone, ended by a marker; orders 2 to 4 past a skip marker;
// order 6, whose pattern jumps into the second song's part (to order 4). Every pattern lasts 32 rows
// at speed 3, 84,672 frames.
std::vector<uint8_t> SubsongsSongBytes();
// The played song at speed 0, whose first row never ends: it never ends a pass, so it has no length and
// no loop.
std::vector<uint8_t> EndlessSongBytes();
