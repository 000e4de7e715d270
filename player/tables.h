#pragma once

#include <cstdint>

// The engine's pitch and waveform tables. nearest(x) is floor(x + 0.5); no entry falls on a half.
//   notePitchTable[i]     = nearest(2048 * 2^(i/12)), note i = 0..119 (C-0 .. B-9); [60] = 65536 (C-5)
//   slideUpTable[i]       = nearest(65536 * 2^(i/192)), i in 1/16 semitones
//   slideDownTable[i]     = min(65535, nearest(65536 * 2^(-i/192)))
//   fineSlideUpTable[i]   = nearest(65536 * 2^(i/768)), i in 1/64 semitones
//   fineSlideDownTable[i] = min(65535, nearest(65536 * 2^(-i/768)))
//   waveformTable rows: 0 sine nearest(64 * sin(2 pi i / 256)), 1 ramp down floor(64 - i/2),
//   2 square (64 below 128, then 0). Waveform 3 (random) is no row: users draw (r & 127) - 64.

constexpr int kNotePitchCount = 120;
constexpr int kSlideTableCount = 257;
constexpr int kFineSlideTableCount = 16;
constexpr int kWaveformCount = 3;
constexpr int kWaveformLength = 256;
// Largest index of the slide tables: 16 semitones.
constexpr int32_t kMaxSlideSteps = kSlideTableCount - 1;

extern const uint32_t notePitchTable[kNotePitchCount];
extern const uint32_t slideUpTable[kSlideTableCount];
extern const uint32_t slideDownTable[kSlideTableCount];
extern const uint32_t fineSlideUpTable[kFineSlideTableCount];
extern const uint32_t fineSlideDownTable[kFineSlideTableCount];
extern const int8_t waveformTable[kWaveformCount][kWaveformLength];
