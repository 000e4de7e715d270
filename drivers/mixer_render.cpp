#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "drivers/mixer.h"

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

// Adds sample value x to one frame's accumulators.
template <bool kStereo>
void AddFrame(int32_t* accumulator, int32_t x, int32_t leftMultiplier, uint64_t packedMultiplier) {
    if constexpr (kStereo) {
        uint64_t sum;
        std::memcpy(&sum, accumulator, sizeof sum);
        sum += uint64_t(int64_t(x)) * packedMultiplier;
        std::memcpy(accumulator, &sum, sizeof sum);
    } else {
        *accumulator += x * leftMultiplier;
    }
}

// The value read at a position, interpolated towards the next frame if asked.
template <bool kInterpolate>
int32_t ValueAt(const int8_t* data, uint32_t position) {
    const int8_t* frame = data + (position >> kFractionBits);
    int32_t x = frame[0];
    if constexpr (kInterpolate) x += ((frame[1] - x) * int32_t(position & kFractionMask)) >> kFractionBits;
    return x;
}

// One run of count frames of a voice into the accumulators: no test but the count, integer work only.
// Every position of the run lies in the sample, so the positions are taken unsigned, which spares a
// sign extension per frame; a negative increment then wraps to the same positions. Two frames a step
// halve the loop's own counting.
template <bool kStereo, bool kInterpolate>
void RenderRun(const int8_t* data, int32_t* accumulator, int32_t positionIn, int32_t incrementIn, int32_t count,
               int32_t leftMultiplier, uint64_t packedMultiplier) {
    constexpr int32_t stride = kStereo ? 2 : 1;
    uint32_t position = uint32_t(positionIn);
    const uint32_t increment = uint32_t(incrementIn);
    for (; count >= 2; count -= 2) {
        AddFrame<kStereo>(accumulator, ValueAt<kInterpolate>(data, position), leftMultiplier, packedMultiplier);
        AddFrame<kStereo>(accumulator + stride, ValueAt<kInterpolate>(data, position + increment), leftMultiplier,
                          packedMultiplier);
        position += 2 * increment;
        accumulator += 2 * stride;
    }
    if (count > 0)
        AddFrame<kStereo>(accumulator, ValueAt<kInterpolate>(data, position), leftMultiplier, packedMultiplier);
}

using RunFunction = void (*)(const int8_t*, int32_t*, int32_t, int32_t, int32_t, int32_t, uint64_t);

RunFunction ChooseRun(uint16_t outputFormat) {
    const bool stereo = outputFormat & OUTPUT_STEREO;
    if (outputFormat & OUTPUT_INTERPOLATE) return stereo ? RenderRun<true, true> : RenderRun<false, true>;
    return stereo ? RenderRun<true, false> : RenderRun<false, false>;
}

// The step that the voice's positions can take. At least 1: a step of 0 (a frequency below
// mixRate / 2048) would never reach a boundary, so such a voice creeps on by the smallest step and its
// runs still end. At most INT32_MAX - sampleHigh, so that a position one step past the last frame
// still fits; only samples near kMaxVoiceFrames frames are slowed by it. The sign follows backwards,
// which a key operation between two passes of one tick may have changed before the next boundary.
int32_t BoundedIncrement(int32_t increment, int64_t sampleHigh, bool backwards) {
    const int64_t most = std::numeric_limits<int32_t>::max() - std::max<int64_t>(sampleHigh, 0);
    const int64_t magnitude = std::clamp<int64_t>(std::llabs(int64_t(increment)), 1, most);
    return int32_t(backwards ? -magnitude : magnitude);
}

}  // namespace

int32_t CountSteps(int32_t position, int32_t boundary, int32_t increment, int32_t cap) {
    if (cap <= 0) return 0;
    const int64_t distance = increment >= 0 ? int64_t(boundary) - position : int64_t(position) - boundary;
    if (distance < 0) return 0;
    if (increment == 0) return cap;
    const int64_t steps = distance / std::llabs(int64_t(increment)) + 1;
    return steps < cap ? int32_t(steps) : cap;
}

// Audio thread: no allocation, no locks, no I/O, no floating point.
void MixerDriver::MixChunk(uint8_t* buffer, int32_t frames) {
    const int32_t values = (outputFormat & OUTPUT_STEREO) ? frames * 2 : frames;
    std::memset(mixBuffer, 0, sizeof(int32_t) * size_t(values));
    const int32_t pool = std::min<int32_t>(voiceCount, kMixerVoiceCount);
    for (int32_t v = 0; v < pool; ++v)
        if (voices[v].active) MixVoice(voices[v], frames);
    const bool stereo = outputFormat & OUTPUT_STEREO;
    if (stereo && (outputFormat & OUTPUT_16BIT)) {
        ClipStereoTo16(buffer, frames, 16 - outputShift);
        return;
    }
    if (stereo) UnpackStereo(mixBuffer, frames);
    if (outputFormat & OUTPUT_16BIT)
        ClipTo16(buffer, values, 16 - outputShift);
    else
        ClipTo8(buffer, values, 24 - outputShift);
}

// The limits are worked out in 64 bits and cut to the frames the slot really holds, so that no value
// the engine sends (loop points past the end, loops turned inside out, a key change between passes)
// can make a position overflow or a read leave the block: such a voice stops instead.
void MixerDriver::MixVoice(MixerVoice& voice, int32_t frames) {
    const int8_t* data = sampleStore.Data(voice.sampleHandle);
    const int64_t length = std::min(voice.length, sampleStore.Length(voice.sampleHandle));
    const int64_t sampleHigh = length * kPositionOne - 1;
    const int64_t loopLow = std::min<int64_t>(voice.activeLoopBegin, length) * kPositionOne;
    const int64_t loopHigh = std::min<int64_t>(voice.activeLoopEnd, length) * kPositionOne - 1;
    const RunFunction run = ChooseRun(outputFormat);
    const bool stereo = outputFormat & OUTPUT_STEREO;
    const int32_t stride = stereo ? 2 : 1;
    const int32_t leftMultiplier = voice.leftVolume * kVolumeScale;
    const int32_t rightMultiplier = voice.rightVolume * kVolumeScale;
    const uint64_t packedMultiplier = PackedMultiplier(leftMultiplier, rightMultiplier);
    // Judged by this tick's multipliers, so that a volume set between boundaries waits for the next one.
    const bool silent = leftMultiplier == 0 && (!stereo || rightMultiplier == 0);
    voice.increment = BoundedIncrement(voice.increment, sampleHigh, voice.backwards);
    int32_t* accumulator = mixBuffer;
    int32_t remaining = frames;
    while (remaining > 0) {
        int64_t position = voice.position;
        if (!voice.backwards) {
            if (voice.loopOn && position > loopHigh) {
                if (voice.pingPong) {
                    voice.backwards = 1;
                    voice.increment = -voice.increment;
                    position = 2 * loopHigh - position;
                } else {
                    position -= loopHigh - loopLow;
                }
            }
        } else if (voice.loopOn && position < loopLow) {
            if (voice.pingPong) {
                voice.backwards = 0;
                voice.increment = -voice.increment;
                position = 2 * loopLow - position;
            } else {
                position += loopHigh - loopLow;
            }
        }
        // Covers running off either end without a loop, an empty slot, and wraps that leave the sample.
        if (!data || position < 0 || position > sampleHigh) {
            voice.active = 0;
            return;
        }
        voice.position = int32_t(position);
        const int64_t boundary = voice.backwards ? (voice.loopOn ? loopLow : 0) : (voice.loopOn ? loopHigh : sampleHigh);
        const int32_t steps = CountSteps(voice.position, int32_t(boundary), voice.increment, remaining);
        if (steps == 0) {
            voice.active = 0;
            return;
        }
        if (!silent)
            run(data, accumulator, voice.position, voice.increment, steps, leftMultiplier, packedMultiplier);
        voice.position += steps * voice.increment;
        accumulator += steps * stride;
        remaining -= steps;
    }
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
