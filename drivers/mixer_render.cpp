#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "drivers/mixer.h"
#include "drivers/voice_limits.h"
#include "drivers/voice_walk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kFractionMask = kPositionOne - 1;
constexpr int32_t kVolumeScale = 256;  // multipliers carry 8 more bits, so 8-bit data fill the accumulator

// While a stereo pass renders, each frame's two accumulators hold one 64-bit sum: every frame adds
// x * (left + right * 2^32) with one multiply-add. The sum is kept modulo 2^64, and since each side's
// true total fits 32 bits, its low half is the left total and the rest the right one, exactly.
uint64_t PackedMultiplier(int32_t leftMultiplier, int32_t rightMultiplier) {
    return uint64_t(uint32_t(leftMultiplier)) + (uint64_t(uint32_t(rightMultiplier)) << 32);
}

// The low half of a pair is the left total as it stands; the high half lacks the one that a negative
// left total borrowed from it.
void UnpackStereo(int32_t* accumulators, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j, accumulators += 2)
        accumulators[1] = int32_t(uint32_t(accumulators[1]) + (uint32_t(accumulators[0]) >> 31));
}

// Where a voice's run reads and what it adds: positions from position on by increment, each value
// read times the multipliers.
struct RunSource {
    const int8_t* data;
    uint32_t position;
    uint32_t increment;
    int32_t leftMultiplier;
    uint64_t packedMultiplier;  // stereo: see PackedMultiplier
};

// The value read at a position, interpolated towards the next frame if asked. Every position of a run
// lies in the sample, so positions are taken unsigned, which spares a sign extension per frame; a
// negative increment then wraps to the same positions.
template <bool kInterpolate>
int32_t ValueAt(const int8_t* data, uint32_t position) {
    const int8_t* frame = data + (position >> kFractionBits);
    int32_t x = frame[0];
    if constexpr (kInterpolate) x += ((frame[1] - x) * int32_t(position & kFractionMask)) >> kFractionBits;
    return x;
}

// What the frame at position k of a run (k = 0 or 1 within a step of two) adds to its accumulators,
// as one packed stereo sum or one mono value. Unsigned, so that partial sums wrap instead of overflowing.
template <bool kStereo, bool kInterpolate>
uint64_t Contribution(const RunSource& source, uint32_t k) {
    const int32_t x = ValueAt<kInterpolate>(source.data, source.position + k * source.increment);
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

// One run of count frames of a voice, or of two voices at once, into the accumulators: no test but the
// count, integer work only. Two frames a step halve the loop's own counting; two voices at once halve
// the accumulator traffic, which bounds the speed of the loop.
template <bool kStereo, bool kInterpolate>
void RenderRun(const RunSource& a, int32_t* accumulator, int32_t count) {
    constexpr int32_t stride = kStereo ? 2 : 1;
    RunSource s = a;
    for (; count >= 2; count -= 2, accumulator += 2 * stride, s.position += 2 * s.increment) {
        Accumulate<kStereo>(accumulator, Contribution<kStereo, kInterpolate>(s, 0));
        Accumulate<kStereo>(accumulator + stride, Contribution<kStereo, kInterpolate>(s, 1));
    }
    if (count > 0) Accumulate<kStereo>(accumulator, Contribution<kStereo, kInterpolate>(s, 0));
}

template <bool kStereo, bool kInterpolate>
void RenderPairRun(const RunSource& a, const RunSource& b, int32_t* accumulator, int32_t count) {
    constexpr int32_t stride = kStereo ? 2 : 1;
    RunSource s = a, t = b;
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

// The run functions of one output format, chosen once per pass.
struct PassKind {
    PassKind(uint16_t outputFormat, bool interpolate) : stereo(outputFormat & OUTPUT_STEREO), stride(stereo ? 2 : 1) {
        if (stereo) {
            run = interpolate ? RenderRun<true, true> : RenderRun<true, false>;
            pairRun = interpolate ? RenderPairRun<true, true> : RenderPairRun<true, false>;
        } else {
            run = interpolate ? RenderRun<false, true> : RenderRun<false, false>;
            pairRun = interpolate ? RenderPairRun<false, true> : RenderPairRun<false, false>;
        }
    }

    bool stereo;
    int32_t stride;
    void (*run)(const RunSource&, int32_t*, int32_t);
    void (*pairRun)(const RunSource&, const RunSource&, int32_t*, int32_t);
};

}  // namespace

int32_t CountSteps(int32_t position, int32_t boundary, int32_t increment, int32_t cap) {
    if (cap <= 0) return 0;
    const int64_t distance = increment >= 0 ? int64_t(boundary) - position : int64_t(position) - boundary;
    if (distance < 0) return 0;
    if (increment == 0) return cap;
    const int64_t steps = distance / std::llabs(int64_t(increment)) + 1;
    return steps < cap ? int32_t(steps) : cap;
}

namespace {

// A voice as the integer passes render it: its walk, its bytes and this tick's multipliers.
class IntegerVoice {
public:
    IntegerVoice(MixerVoice& voice, const SampleStore& store, bool stereo, int32_t frames)
        : data(store.Data(voice.sampleHandle)), walk(voice, store, data != nullptr, frames),
          position(voice.position), increment(voice.increment) {
        leftMultiplier = voice.leftVolume * kVolumeScale;
        const int32_t rightMultiplier = voice.rightVolume * kVolumeScale;
        packedMultiplier = PackedMultiplier(leftMultiplier, rightMultiplier);
        // Judged by this tick's multipliers, so that a volume set between boundaries waits for the next one.
        silent = leftMultiplier == 0 && (!stereo || rightMultiplier == 0);
    }

    bool NextRun() { return walk.NextRun(); }
    void Advance(int32_t steps) { walk.Advance(steps); }

    RunSource Source() const {
        return RunSource{data, uint32_t(position), uint32_t(increment), leftMultiplier, packedMultiplier};
    }

    const int8_t* data;
    VoiceWalk walk;
    bool silent = false;

private:
    const int32_t& position;   // the voice's, as the walk moves it
    const int32_t& increment;  // likewise, turned by ping-pong loops
    int32_t leftMultiplier;
    uint64_t packedMultiplier;
};

// Renders what is left of a voice's pass on its own (a silent voice only moves on).
void RenderAlone(IntegerVoice& voice, const PassKind& kind, int32_t* accumulators) {
    VoiceWalk& walk = voice.walk;
    while (walk.runLeft > 0 || walk.NextRun()) {
        if (!voice.silent) kind.run(voice.Source(), accumulators + walk.done * kind.stride, walk.runLeft);
        walk.Advance(walk.runLeft);
    }
}

// Renders two sounding voices together while both play, each step as far as the shorter of their runs.
void RenderPair(IntegerVoice& a, IntegerVoice& b, const PassKind& kind, int32_t* accumulators) {
    VoiceWalk &first = a.walk, &second = b.walk;
    bool bothPlay = first.NextRun() && second.NextRun();
    while (bothPlay) {
        const int32_t steps = std::min(first.runLeft, second.runLeft);
        kind.pairRun(a.Source(), b.Source(), accumulators + first.done * kind.stride, steps);
        first.Advance(steps);
        second.Advance(steps);
        bothPlay = (first.runLeft > 0 || first.NextRun()) && (second.runLeft > 0 || second.NextRun());
    }
    RenderAlone(a, kind, accumulators);
    RenderAlone(b, kind, accumulators);
}

}  // namespace

// The fast pass: sounding voices two at a time, run by run as far as the shorter run, stereo sums packed
// in one 64-bit accumulator, 16-bit stereo clipped four frames a step. Integer work only.
void MixerDriver::MixChunkFast(uint8_t* buffer, int32_t frames) noexcept {
    const PassKind kind(outputFormat, interpolate);
    const int32_t values = kind.stereo ? frames * 2 : frames;
    std::memset(mixBuffer, 0, sizeof(int32_t) * size_t(values));
    const int32_t pool = std::min<int32_t>(voiceCount, kMixerVoiceSlots);
    std::optional<IntegerVoice> waiting;  // a sounding voice not yet paired
    for (int32_t v = 0; v < pool; ++v) {
        if (!state.voices[v].active) continue;
        IntegerVoice voice(state.voices[v], sampleStore, kind.stereo, frames);
        if (voice.silent) {
            RenderAlone(voice, kind, mixBuffer);
        } else if (!waiting) {
            waiting.emplace(voice);
        } else {
            RenderPair(*waiting, voice, kind, mixBuffer);
            waiting.reset();
        }
    }
    if (waiting) RenderAlone(*waiting, kind, mixBuffer);
    if (kind.stereo && (outputFormat & OUTPUT_16BIT)) {
        ClipStereoTo16(buffer, frames, 16 - outputShift);
        return;
    }
    if (kind.stereo) UnpackStereo(mixBuffer, frames);
    if (outputFormat & OUTPUT_16BIT)
        ClipTo16(buffer, values, 16 - outputShift);
    else
        ClipTo8(buffer, values, 24 - outputShift);
}

namespace {

int16_t Clip16(int32_t total, int32_t shift) { return int16_t(std::clamp(total >> shift, -32768, 32767)); }

void Store16(uint8_t* out, int16_t sample) { std::memcpy(out, &sample, sizeof sample); }

}  // namespace

void MixerDriver::ClipTo16(uint8_t* out, int32_t count, int32_t shift) const {
    for (int32_t j = 0; j < count; ++j) Store16(out + 2 * j, Clip16(mixBuffer[j], shift));
}

// UnpackStereo and ClipTo16 in one pass, for the output format almost every device uses.
void MixerDriver::ClipStereoTo16(uint8_t* out, int32_t frames, int32_t shift) const {
    int32_t j = 0;
#if defined(__SSE2__)
    // Four frames a step with the instructions every x86-64 processor has: each low half's sign bit is
    // added to its high half, and the saturating pack clamps to 16 bits exactly as Clip16 does.
    const __m128i shiftCount = _mm_cvtsi32_si128(shift);
    for (; j + 4 <= frames; j += 4) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixBuffer + 2 * j));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixBuffer + 2 * j + 4));
        first = _mm_add_epi32(first, _mm_slli_epi64(_mm_srli_epi32(first, 31), 32));
        second = _mm_add_epi32(second, _mm_slli_epi64(_mm_srli_epi32(second, 31), 32));
        const __m128i samples = _mm_packs_epi32(_mm_sra_epi32(first, shiftCount), _mm_sra_epi32(second, shiftCount));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j), samples);
    }
#endif
    for (; j < frames; ++j) {
        const uint32_t low = uint32_t(mixBuffer[2 * j]);
        const uint32_t high = uint32_t(mixBuffer[2 * j + 1]);
        Store16(out + 4 * j, Clip16(int32_t(low), shift));
        Store16(out + 4 * j + 2, Clip16(int32_t(high + (low >> 31)), shift));
    }
}

void MixerDriver::ClipTo8(uint8_t* out, int32_t count, int32_t shift) const {
    for (int32_t j = 0; j < count; ++j) out[j] = uint8_t(std::clamp(mixBuffer[j] >> shift, -128, 127) + 128);
}
