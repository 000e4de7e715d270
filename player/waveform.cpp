/*
 * Reads a table by position, or draws a random value regardless of position.
 */
#include "player/waveform.h"

#include "loaders/it_format.h"
#include "player/random.h"
#include "player/tables.h"

int32_t WaveformValue(uint8_t waveform, uint8_t position, RandomGenerator& random) {
    if (waveform < kRandomWaveform) return waveformTable[waveform][position];
    // The mask leaves 0..127, giving -64..63.
    return static_cast<int32_t>(random.Next() & 127) - 64;
}
