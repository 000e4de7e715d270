#include "drivers/integer_pass.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "drivers/driver.h"
#include "drivers/sample_store.h"
#include "drivers/voice_walk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kFractionMask = kPositionOne - 1;
constexpr int32_t kVolumeScale = 256;  // multipliers carry 8 more bits, so 8-bit data fill the accumulator
constexpr int32_t kCentrePanning = 128;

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


// A voice as the integer passes render it: its walk, its bytes and this tick's multipliers.
class IntegerVoice {
public:
    IntegerVoice(MixerVoice& voice, IntegerVoiceLevels levels, const SampleStore& store, bool stereo, bool muted,
                 int32_t frames)
        : data(store.Data(voice.sampleHandle)), walk(voice, store, kPlayerPositions, data != nullptr, frames),
          position(voice.position), increment(voice.increment) {
        leftMultiplier = levels.left * kVolumeScale;
        const int32_t rightMultiplier = levels.right * kVolumeScale;
        packedMultiplier = PackedMultiplier(leftMultiplier, rightMultiplier);
        // Judged by this tick's multipliers, so that a volume set between boundaries waits for the next one.
        silent = muted || (leftMultiplier == 0 && (!stereo || rightMultiplier == 0));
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
    const int64_t& position;   // the voice's, as the walk moves it
    const int64_t& increment;  // likewise, turned by ping-pong loops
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

IntegerPass::IntegerPass(const SampleStore& storeIn, IntegerLoop loop)
    : store(storeIn), renderLoop(loop == IntegerLoop::Plain ? &IntegerPass::RenderPlain : &IntegerPass::RenderFast) {}

void IntegerPass::Start(uint16_t outputFormatIn, OutputLevels levelsIn) {
    outputFormat = outputFormatIn;
    levels = levelsIn;
    interpolate = (outputFormat & OUTPUT_INTERPOLATE) != 0;
}

int64_t IntegerPass::Step(uint32_t frequency, int32_t mixRate) const noexcept {
    // The passes bound the step further by the sample's length; here it only has to fit.
    return std::min<uint32_t>(FrequencyToIncrement(frequency, uint32_t(mixRate)), INT32_MAX);
}

void IntegerPass::PrepareVoice(int32_t slot, const MixerVoice& voice, bool) noexcept {
    const int32_t v = voice.volume;
    const int32_t p = voice.panning;
    const int32_t a = levels.voiceAmplitude;
    IntegerVoiceLevels& out = state.voices[slot];
    if (outputFormat & OUTPUT_STEREO) {
        const int32_t leftFactor = p < kCentrePanning ? 128 : 255 - p;
        const int32_t rightFactor = p < kCentrePanning ? p : 128;
        out.left = ((v * leftFactor) / 128) * a / 255;
        out.right = ((v * rightFactor) / 128) * a / 255;
    } else {
        out.left = a * v / 255;
    }
}

void IntegerPass::Render(MixerVoice* voices, int32_t pool, MixTarget target, int32_t frames) noexcept {
    uint8_t* out = target.bytes != nullptr ? target.bytes : chunkBytes;
    (this->*renderLoop)(voices, pool, out, frames);
    if (target.floats == nullptr) return;
    const int32_t values = (outputFormat & OUTPUT_STEREO) ? 2 * frames : frames;
    if (outputFormat & OUTPUT_16BIT) {
        for (int32_t i = 0; i < values; ++i) {
            int16_t sample;
            std::memcpy(&sample, out + 2 * i, sizeof sample);
            target.floats[i] = float(sample) / 32768;
        }
    } else {
        for (int32_t i = 0; i < values; ++i) target.floats[i] = float(int32_t(out[i]) - 128) / 128;
    }
}

void IntegerPass::Skip(MixerVoice* voices, int32_t pool, int32_t frames) noexcept {
    for (int32_t v = 0; v < pool; ++v)
        if (voices[v].active)
            VoiceWalk(voices[v], store, kPlayerPositions, store.Data(voices[v].sampleHandle) != nullptr, frames).Skip();
}

// The fast loop: sounding voices two at a time, run by run as far as the shorter run, stereo sums packed
// in one 64-bit accumulator, 16-bit stereo clipped four frames a step. Integer work only.
void IntegerPass::RenderFast(MixerVoice* voices, int32_t pool, uint8_t* buffer, int32_t frames) noexcept {
    const PassKind kind(outputFormat, interpolate);
    const int32_t values = kind.stereo ? frames * 2 : frames;
    std::memset(accumulators, 0, sizeof(int32_t) * size_t(values));
    std::optional<IntegerVoice> waiting;  // a sounding voice not yet paired
    for (int32_t v = 0; v < pool; ++v) {
        if (!voices[v].active) continue;
        IntegerVoice voice(voices[v], state.voices[v], store, kind.stereo, Muted(voices[v]), frames);
        if (voice.silent) {
            RenderAlone(voice, kind, accumulators);
        } else if (!waiting) {
            waiting.emplace(voice);
        } else {
            RenderPair(*waiting, voice, kind, accumulators);
            waiting.reset();
        }
    }
    if (waiting) RenderAlone(*waiting, kind, accumulators);
    const int32_t shift = 16 - levels.outputShift;
    if (kind.stereo && (outputFormat & OUTPUT_16BIT)) {
        ClipStereoTo16(accumulators, buffer, frames, shift);
        return;
    }
    if (kind.stereo) UnpackStereo(accumulators, frames);
    if (outputFormat & OUTPUT_16BIT)
        ClipTo16(accumulators, buffer, values, shift);
    else
        ClipTo8(accumulators, buffer, values, shift + 8);
}

namespace {

int16_t Clip16(int32_t total, int32_t shift) { return int16_t(std::clamp(total >> shift, -32768, 32767)); }

void Store16(uint8_t* out, int16_t sample) { std::memcpy(out, &sample, sizeof sample); }

}  // namespace

void ClipTo16(const int32_t* accumulators, uint8_t* out, int32_t count, int32_t shift) {
    for (int32_t j = 0; j < count; ++j) Store16(out + 2 * j, Clip16(accumulators[j], shift));
}

// UnpackStereo and ClipTo16 in one pass, for the output format almost every device uses.
void ClipStereoTo16(const int32_t* accumulators, uint8_t* out, int32_t frames, int32_t shift) {
    int32_t j = 0;
#if defined(__SSE2__)
    // Four frames a step with the instructions every x86-64 processor has: each low half's sign bit is
    // added to its high half, and the saturating pack clamps to 16 bits exactly as Clip16 does.
    const __m128i shiftCount = _mm_cvtsi32_si128(shift);
    for (; j + 4 <= frames; j += 4) {
        __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(accumulators + 2 * j));
        __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(accumulators + 2 * j + 4));
        first = _mm_add_epi32(first, _mm_slli_epi64(_mm_srli_epi32(first, 31), 32));
        second = _mm_add_epi32(second, _mm_slli_epi64(_mm_srli_epi32(second, 31), 32));
        const __m128i samples = _mm_packs_epi32(_mm_sra_epi32(first, shiftCount), _mm_sra_epi32(second, shiftCount));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j), samples);
    }
#endif
    for (; j < frames; ++j) {
        const uint32_t low = uint32_t(accumulators[2 * j]);
        const uint32_t high = uint32_t(accumulators[2 * j + 1]);
        Store16(out + 4 * j, Clip16(int32_t(low), shift));
        Store16(out + 4 * j + 2, Clip16(int32_t(high + (low >> 31)), shift));
    }
}

void ClipTo8(const int32_t* accumulators, uint8_t* out, int32_t count, int32_t shift) {
    for (int32_t j = 0; j < count; ++j) out[j] = uint8_t(std::clamp(accumulators[j] >> shift, -128, 127) + 128);
}
