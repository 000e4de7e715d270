#pragma once

#include <cstdint>

// The engine's pseudo-random numbers: never seeded, so every run draws the same sequence.
// state = state * 214013 + 2531011 (mod 2^32), starting at 1; a value is bits 16..30 of the new state.
class RandomGenerator {
public:
    uint16_t Next() {
        state = state * 214013u + 2531011u;
        return static_cast<uint16_t>((state >> 16) & 0x7FFF);
    }
    // The low 8 bits of the next value, as the random variations of volume and pan take it.
    uint8_t NextByte() { return static_cast<uint8_t>(Next() & 0xFF); }

private:
    uint32_t state = 1;
};
