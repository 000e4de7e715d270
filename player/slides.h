#pragma once

#include <cstdint>

// The arithmetic of the slides that effects and song commands share.

inline uint8_t High(uint8_t value) { return value >> 4; }
inline uint8_t Low(uint8_t value) { return value & 15; }

// The bounds of every slide: value - n, stopping at 0; value + n, stopping at limit.
inline uint8_t Lowered(uint8_t value, uint32_t n) { return n >= value ? 0 : static_cast<uint8_t>(value - n); }
inline uint8_t Raised(uint8_t value, uint32_t n, uint32_t limit) {
    return n + value >= limit ? static_cast<uint8_t>(limit) : static_cast<uint8_t>(value + n);
}

// A parameter of 0 takes the one remembered.
inline void Remember(uint8_t& memory, uint8_t value) {
    if (value != 0) memory = value;
}

// The N and W slides: tick 0 has fine slides FX (down) and XF (up); the other ticks slide 0X down and
// X0 up. Unlike D there is no special case for 0F and F0 on tick 0.
inline void SlideNibbles(uint8_t& value, uint8_t memory, bool firstTick, uint32_t limit) {
    const uint8_t hi = High(memory), lo = Low(memory);
    if (firstTick) {
        if (hi == 15) value = Lowered(value, lo);
        else if (lo == 15) value = Raised(value, hi, limit);
    } else {
        if (hi == 0) value = Lowered(value, lo);
        else if (lo == 0) value = Raised(value, hi, limit);
    }
}
