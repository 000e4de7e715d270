#pragma once

#include <cstdint>

// Pitch scaling: value * factor / 65536 through MulDiv, for pitches (16.16 multiples of a sample's
// C-5 rate) and frequencies. Neither may leave the range MulDiv can carry.

// The largest pitch or frequency: beyond it MulDiv has no result.
constexpr uint32_t kPitchCeiling = 0x7FFFFFFF;

// value * factor / 65536, rounded; a result beyond kPitchCeiling saturates there.
uint32_t ScalePitch(uint32_t value, uint32_t factor);
// value moved by steps of 1/16 semitone (up when positive) through the slide tables; steps beyond
// the tables' 16 semitones are taken as 16 semitones.
uint32_t SlidePitchBySteps(uint32_t value, int32_t steps);
// value moved by fine steps of 1/64 semitone: the whole 1/16 steps through the slide tables, the fine
// steps left (up, after steps rounded down) through the fine table.
uint32_t SlidePitchByFineSteps(uint32_t value, int32_t fineSteps);
// A pitch of a sample of C-5 rate c5Speed moved on its Amiga period, 8363 * 1712 / frequency, by
// `units` (up in pitch when negative, as the period shortens). A rate of 0 leaves the pitch as it is; a
// period slid below 0 gives the highest pitch.
uint32_t SlidePitchByPeriod(uint32_t pitch, uint32_t c5Speed, int32_t units);
