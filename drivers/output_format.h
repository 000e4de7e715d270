#pragma once

#include <cstdint>

#include "drivers/driver.h"

// The output the program renders: what the wave output driver asks of the device first, and what the
// offline renderer produces, so that both give the very same frames.
constexpr int32_t kOutputMixRate = 44100;
constexpr uint16_t kOutputFormat = OUTPUT_16BIT | OUTPUT_STEREO;
constexpr uint16_t kOutputVoiceCount = 32;
