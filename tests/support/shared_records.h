#pragma once

// Files whose offset tables name one record many times over: the shape of the hostile files that claim
// the most memory and work for their size. For the hostile-input tests and the fuzzers' seeds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/it_writer.h"

// A sample of 64 bytes of data whose header claims `length` frames.
ItSample SampleClaiming(uint32_t length);
// 200 rows of 64 cells that each carry every field.
ItPattern DensestPattern();
// `entries` packed entries that decode to nothing (each names channel 0 with a mask of 0), so that the
// pattern keeps no more than its 32 empty rows whatever its packed length.
ItPattern PackedBytesOfNothing(size_t entries);
// A stereo compressed sample of `frames` values whose left channel's blocks run to the end of the file
// and whose right channel is missing: the left is decoded whole, then cut to no frames at all.
ItSample CompressedStereoWithoutRight(size_t frames);

// A file whose offset tables hold the given counts of entries, all pointing at the one record of their
// kind (the instrument with the longest envelopes, `shared`, `sharedPattern`): the tables are widened in
// place and every position behind them moved along. Zeros at the end make the file as long as its
// records would be side by side, so that no count is refused for that.
std::vector<uint8_t> SharedRecords(size_t instruments, size_t samples, size_t patterns,
                                   const ItSample& shared = SampleClaiming(0xFFFFFFFF),
                                   const ItPattern& sharedPattern = DensestPattern());
