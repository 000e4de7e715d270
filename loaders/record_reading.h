#pragma once

#include <cstdint>

#include "io/qinput.h"

// One byte of a record: the low 8 bits of ReadByte, so a read past the end gives 255, and the caller
// notices the short file through the stream's end indicator.
inline uint8_t ReadU8(QINPUT& stream) { return static_cast<uint8_t>(stream.ReadByte()); }
