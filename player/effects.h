#pragma once

#include <cstdint>

struct Channel;

// The effects of a cell on its channel for one tick (firstTick: the row's first): the volume column's
// effect ranges, and the commands A..Y with their memories. Effects change the channel and the module's
// speed, tempo, global volume and pending jump or break; they never call the driver: everything reaches
// the voice through the channel's hand-over.
void ApplyVolumeColumn(Channel& channel, uint8_t value, bool firstTick);
void ApplyCommand(Channel& channel, uint8_t command, uint8_t parameter, bool firstTick);

// The bounds of every slide: value - n, stopping at 0; value + n, stopping at limit.
inline uint8_t Lowered(uint8_t value, uint32_t n) { return n >= value ? 0 : static_cast<uint8_t>(value - n); }
inline uint8_t Raised(uint8_t value, uint32_t n, uint32_t limit) {
    return n + value >= limit ? static_cast<uint8_t>(limit) : static_cast<uint8_t>(value + n);
}
