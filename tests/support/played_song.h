#pragma once

// A small song that sounds from its first tick on, for tests that play through the whole program.

#include <cstdint>
#include <vector>

// Sample mode, one looped square-wave sample, a C-5 on row 0 of channel 0 and a second note on
// channel 1 half-way through; the song loops.
std::vector<uint8_t> PlayedSongBytes();
// The same song with its sample stored compressed, in stereo with the same wave on both sides: loaded
// with the full format it sounds exactly as the first.
std::vector<uint8_t> CompressedPlayedSongBytes();
