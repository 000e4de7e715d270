// The scalar loops of the integer pass, for every processor. While a stereo pass renders, each frame's
// two accumulators hold one 64-bit sum: every frame adds x * (left + right * 2^32) with one
// multiply-add. The sum is kept modulo 2^64, and since each side's true total fits 32 bits, its low half
// is the left total and the rest the right one, exactly.

#include <cstring>

#include "drivers/integer_runs.h"

namespace {

constexpr int32_t kVolumeScale = 256;  // multipliers carry 8 more bits, so 8-bit data fill the accumulator

// Where a voice's run reads and what it adds: positions from position on by increment, each value
// read times the multipliers.
struct RunSource {
    explicit RunSource(const RunVoice& voice)
        : data(voice.data), position(voice.position), increment(uint32_t(voice.increment)),
          leftMultiplier(voice.left * kVolumeScale),
          packedMultiplier(uint64_t(uint32_t(voice.left * kVolumeScale)) +
                           (uint64_t(uint32_t(voice.right * kVolumeScale)) << 32)) {}

    const int8_t* data;
    uint32_t position;
    uint32_t increment;
    int32_t leftMultiplier;
    uint64_t packedMultiplier;  // stereo: both sides in one
};

// What the frame at position k of a run (k = 0 or 1 within a step of two) adds to its accumulators,
// as one packed stereo sum or one mono value. Unsigned, so that partial sums wrap instead of overflowing.
template <bool kStereo, bool kInterpolate>
uint64_t Contribution(const RunSource& source, uint32_t k) {
    const int32_t x = FrameValue<kInterpolate>(source.data, source.position + k * source.increment);
    if constexpr (kStereo) return uint64_t(int64_t(x)) * source.packedMultiplier;
    return uint64_t(uint32_t(x) * uint32_t(source.leftMultiplier));
}

template <bool kStereo>
void Accumulate(int32_t* accumulator, uint64_t sum) {
    if constexpr (kStereo) {
        uint64_t total;
        std::memcpy(&total, accumulator, sizeof total);
        total += sum;
        std::memcpy(accumulator, &total, sizeof total);
    } else {
        *accumulator = int32_t(uint32_t(*accumulator) + uint32_t(sum));
    }
}

// One run of count frames of a voice, or of two voices at once, into the accumulators. Two frames a
// step halve the loop's own counting; two voices at once halve the accumulator traffic, which bounds
// the speed of the loop.
template <bool kStereo, bool kInterpolate>
void Run(const RunVoice& voice, RunTarget target, int32_t count) {
    constexpr int32_t stride = kStereo ? 2 : 1;
    RunSource s(voice);
    int32_t* accumulator = target.left;
    for (; count >= 2; count -= 2, accumulator += 2 * stride, s.position += 2 * s.increment) {
        Accumulate<kStereo>(accumulator, Contribution<kStereo, kInterpolate>(s, 0));
        Accumulate<kStereo>(accumulator + stride, Contribution<kStereo, kInterpolate>(s, 1));
    }
    if (count > 0) Accumulate<kStereo>(accumulator, Contribution<kStereo, kInterpolate>(s, 0));
}

template <bool kStereo, bool kInterpolate>
void PairRun(const RunVoice& a, const RunVoice& b, RunTarget target, int32_t count) {
    constexpr int32_t stride = kStereo ? 2 : 1;
    RunSource s(a), t(b);
    int32_t* accumulator = target.left;
    for (; count >= 2; count -= 2, accumulator += 2 * stride, s.position += 2 * s.increment,
                       t.position += 2 * t.increment) {
        Accumulate<kStereo>(accumulator,
                            Contribution<kStereo, kInterpolate>(s, 0) + Contribution<kStereo, kInterpolate>(t, 0));
        Accumulate<kStereo>(accumulator + stride,
                            Contribution<kStereo, kInterpolate>(s, 1) + Contribution<kStereo, kInterpolate>(t, 1));
    }
    if (count > 0)
        Accumulate<kStereo>(accumulator,
                            Contribution<kStereo, kInterpolate>(s, 0) + Contribution<kStereo, kInterpolate>(t, 0));
}

// Any level: a product of a frame and a multiplier of up to 2^24 fits the 32 bits of each side.
constexpr IntegerRuns kScalarRuns = {
    AccumulatorLayout::Packed,
    INT32_MAX,
    {{{Run<false, false>, Run<false, true>}, {Run<true, false>, Run<true, true>}}},
    {{{PairRun<false, false>, PairRun<false, true>}, {PairRun<true, false>, PairRun<true, true>}}},
};

}  // namespace

const IntegerRuns& ScalarRuns() { return kScalarRuns; }
