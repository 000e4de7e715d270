#pragma once

#include <cstdint>

#include "drivers/driver.h"

// The output the program renders: what the wave output driver asks of the device first, and what the
// offline renderer produces, so that both give the very same frames.
constexpr int32_t kOutputMixRate = 44100;
constexpr uint16_t kOutputFormat = OUTPUT_16BIT | OUTPUT_STEREO;
// Driver voices the program mixes: at most this many of the engine's 64 voices sound at once.
constexpr uint16_t kOutputVoiceCount = 32;
