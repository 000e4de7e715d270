#pragma once

#include <cstdint>

#include "drivers/mixer_records.h"

// The inner loops of the integer pass: a run of one voice, or of two voices at once, added to the
// accumulators. A run is a stretch of frames with no loop point and no end of the sample in it (see
// voice_walk.h), so a run loop tests nothing but its count. The scalar loop and the vector loops of
// each instruction set give the same sums to the bit: every product is exact, and the sums are kept
// modulo 2^32, whose order does not matter.

// A voice's run: every position from position on by increment lies in the sample, read as a frame of
// data (interpolated towards the next frame if asked) and multiplied by the voice's levels (256 times
// each, so that 8-bit frames fill the accumulator; mono output: left only).
struct RunVoice {
    const int8_t* data;
    uint32_t position;
    int32_t increment;
    int32_t left;
    int32_t right;
};

// How a set of loops lays out the accumulators of a stereo pass: packed, each frame's two accumulators
// one 64-bit sum of both sides; or planes, every left total, then from kRightPlane on every right one.
// A mono pass has one accumulator a frame either way.
enum class AccumulatorLayout { Packed, Planes };
constexpr int32_t kRightPlane = kMixBufferSize / 2;

// Where a run's first frame goes: its accumulator (packed; mono), or its left and right ones (planes);
// for a run that clips, the output's 16-bit stereo frame too, and the shift of the totals to it.
struct RunTarget {
    int32_t* left;
    int32_t* right;
    uint8_t* frames = nullptr;
    int32_t shift = 0;
};

// What a run does with its sums: adds them to the accumulators; or, in the first run of a pass over its
// frames, writes them there, so that the accumulators need no clearing; or, in the last, adds them and
// clips the totals straight to the output; or both at once, when one run is all a pass's frames have.
enum RunRole { kAddRun, kFirstRun, kLastRun, kOnlyRun, kRunRoles };

// One set of loops, for each role, output (mono or stereo, index 0 or 1) and interpolation (off or
// on, index 0 or 1): count frames of a voice, or of two voices at once, into the accumulators from
// target on. Loops of the roles but adding are null where a set lacks them.
struct IntegerRuns {
    using Run = void (*)(const RunVoice& voice, RunTarget target, int32_t count);
    using PairRun = void (*)(const RunVoice& a, const RunVoice& b, RunTarget target, int32_t count);

    AccumulatorLayout layout;
    // The highest level the loops multiply exactly.
    int32_t mostLevel;
    Run run[kRunRoles][2][2];
    PairRun pairRun[kRunRoles][2][2];
};

// The scalar loops, which every processor runs: 64-bit multiply-adds over packed accumulators.
const IntegerRuns& ScalarRuns();
// The vector loops of SSSE3 and of AVX2, or null where the build has not compiled them. Only a
// processor that has the instructions may run them.
const IntegerRuns* Ssse3Runs();
const IntegerRuns* Avx2Runs();

// Kept apart in each file that includes it: the vector loops' files are compiled for their own
// instructions, and no function of theirs may stand in for another file's.
namespace {

// The frame read at a position of a run, interpolated towards the next frame if asked. Every position
// of a run lies in the sample, so positions are taken unsigned, which spares a sign extension per
// frame; a negative increment then wraps to the same positions.
template <bool kInterpolate>
int32_t FrameValue(const int8_t* data, uint32_t position) {
    const int8_t* frame = data + (position >> kFractionBits);
    int32_t x = frame[0];
    if constexpr (kInterpolate) x += ((frame[1] - x) * int32_t(position & (kPositionOne - 1))) >> kFractionBits;
    return x;
}

// A total shifted and clamped to a 16-bit sample.
inline int16_t Clip16(int32_t total, int32_t shift) {
    const int32_t sample = total >> shift;
    return int16_t(sample < -32768 ? -32768 : sample > 32767 ? 32767 : sample);
}

}  // namespace
