#pragma once

#include <cstdint>

#include "platform/waveout_api.h"

constexpr DWORD kFullVolume = 0xFFFFFFFF;

// Copies count bytes of PCM in format from in to out, each channel scaled by its word of volume
// (low word left or mono, high word right; 0xFFFF is full, 0 silent).
void ScaleByVolume(const uint8_t* in, uint8_t* out, uint32_t count, const WAVEFORMATEX& format, DWORD volume);
