#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "drivers/mixer.h"

namespace {

constexpr int32_t kFractionMask = kPositionOne - 1;
constexpr int32_t kVolumeScale = 256;  // multipliers carry 8 more bits, so 8-bit data fill the accumulator

// While a stereo pass renders, each frame's two accumulators hold one 64-bit sum: every frame adds
// x * (left + right * 2^32) with one multiply-add. The sum is kept modulo 2^64, and since each side's
// true total fits 32 bits, its low half is the left total and the rest the right one, exactly.
uint64_t PackedMultiplier(int32_t leftMultiplier, int32_t rightMultiplier) {
    return uint64_t(uint32_t(leftMultiplier)) + (uint64_t(uint32_t(rightMultiplier)) << 32);
}

void UnpackStereo(int32_t* accumulators, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j, accumulators += 2) {
        uint64_t sum;
        std::memcpy(&sum, accumulators, sizeof sum);
        const int32_t left = int32_t(uint32_t(sum));
        accumulators[0] = left;
        accumulators[1] = int32_t(uint32_t((sum - uint64_t(int64_t(left))) >> 32));
    }
}

// One run of s frames of a voice into the accumulators: no test but the count, integer work only.
template <bool kStereo, bool kInterpolate>
void RenderRun(const int8_t* data, int32_t* accumulator, int32_t position, int32_t increment, int32_t count,
               int32_t leftMultiplier, uint64_t packedMultiplier) {
    for (; count > 0; --count) {
        const int8_t* frame = data + (position >> kFractionBits);
        int32_t x = frame[0];
        if constexpr (kInterpolate) x += ((frame[1] - x) * (position & kFractionMask)) >> kFractionBits;
        if constexpr (kStereo) {
            uint64_t sum;
            std::memcpy(&sum, accumulator, sizeof sum);
            sum += uint64_t(int64_t(x)) * packedMultiplier;
            std::memcpy(accumulator, &sum, sizeof sum);
            accumulator += 2;
        } else {
            *accumulator++ += x * leftMultiplier;
        }
        position += increment;
    }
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
    if (outputFormat & OUTPUT_STEREO) UnpackStereo(mixBuffer, frames);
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

void MixerDriver::ClipTo16(uint8_t* out, int32_t count, int32_t shift) const {
    for (int32_t j = 0; j < count; ++j) {
        const int16_t sample = int16_t(std::clamp(mixBuffer[j] >> shift, -32768, 32767));
        std::memcpy(out + 2 * j, &sample, sizeof sample);
    }
}

void MixerDriver::ClipTo8(uint8_t* out, int32_t count, int32_t shift) const {
    for (int32_t j = 0; j < count; ++j) out[j] = uint8_t(std::clamp(mixBuffer[j] >> shift, -128, 127) + 128);
}
