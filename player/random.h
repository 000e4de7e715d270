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

private:
    uint32_t state = 1;
};
