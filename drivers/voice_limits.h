#pragma once

#include <cstdint>

#include "drivers/mixer_records.h"

class SampleStore;

// Where a voice's positions may go in a pass, in the pass's PositionFormat, worked out in 64 bits and
// cut to the frames its slot really holds, so that no value the engine sends (loop points past the end,
// loops turned inside out, lengths beyond the stored data) can make a position overflow or a read leave
// the stored block: a voice whose position leaves 0..sampleHigh stops. Both mixing passes take them
// from here.
struct VoiceLimits {
    VoiceLimits(const MixerVoice& voice, const SampleStore& store, const PositionFormat& format);

    int64_t sampleHigh;  // the last position in the sample (-1 for an empty or missing slot)
    int64_t loopLow;     // the first position of the loop in force
    int64_t loopHigh;    // its last position
    int64_t wrap;        // what a forward loop's wrap moves a position by
    // A ping-pong turn puts a position p that passed the loop's end at turnAtEnd - p, one that passed its
    // start at turnAtStart - p: past the ends, 2 loopHigh and 2 loopLow; on the last frame, a frame and a
    // step less at the end and a step less at the start, so that the turn reads the last frame once and
    // the first twice.
    int64_t turnAtEnd;
    int64_t turnAtStart;
    int64_t mostPosition;
};

// The step that the voice's positions can take. At least 1: a step of 0 (a frequency below
// mixRate / 2048 in 21.11) would never reach a boundary, so such a voice creeps on by the smallest step and its
// runs still end. At most mostPosition - sampleHigh, so that a position one step past the last frame
// still fits; only samples near kMaxSampleFrames frames are slowed by it. The sign follows backwards,
// which a key operation between two passes of one tick may have changed before the next boundary.
int64_t BoundedIncrement(int64_t increment, const VoiceLimits& limits, bool backwards);

// Positions position, position + increment, ... that do not pass boundary (<= boundary for a positive
// increment, >= for a negative one), at most cap. An increment of 0 counts as moving forwards.
int32_t CountSteps(int64_t position, int64_t boundary, int64_t increment, int32_t cap);
