#pragma once

// The decoding of one block of compressed sample data written as plainly as the format reads: one bit
// at a time, each rule as it stands. The reference that the loader's decoder is held against, in the
// tests and in the decoder's fuzz target; it answers what the loader's does, damage included.

#include <cstdint>
#include <vector>

#include "loaders/compressed_sample.h"

// Decodes at most count values of the block (8-bit ones as -128..127) into *values.
DecodedBlock DecodeCompressedBlockPlainly(const uint8_t* bits, uint32_t byteCount, uint32_t count, bool sixteenBit,
                                          bool twiceSummed, std::vector<int16_t>* values);
