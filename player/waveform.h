#pragma once

#include <cstdint>

class RandomGenerator;

// The value (-64..64) of a vibrato, tremolo or auto-vibrato waveform at a position: rows 0..2 of
// waveformTable, and for waveform 3 and above a new random value (one draw).
int32_t WaveformValue(uint8_t waveform, uint8_t position, RandomGenerator& random);
