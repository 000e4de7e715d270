#pragma once

#include <cstdint>
#include <cstring>

#include "io/qinput.h"
#include "loaders/load_error.h"

// One byte of a record: the low 8 bits of ReadByte, so a read past the end gives 255, and the caller
// notices the short file through the stream's end indicator.
inline uint8_t ReadU8(QINPUT& stream) { return static_cast<uint8_t>(stream.ReadByte()); }

// Reads a record's four-byte signature and raises failure when it is not the expected one.
inline void RequireSignature(QINPUT& stream, const char (&expected)[5], LoadError failure) {
    char signature[4];
    stream.ReadBlock(signature, sizeof signature);
    if (std::memcmp(signature, expected, sizeof signature) != 0) RaiseLoadError(failure);
}
