// The floating-point pass: every sound but the plain one. Each sounding voice, then each fading one,
// adds its frames to float accumulators in the units of the 16-bit output, run by run as the integer
// passes walk it (VoiceWalk): every frame is its stored floats around the position weighted by the
// interpolation's kernel row for the position's fraction, times the voice's gains of that frame. Then
// the accumulators are rounded and clipped to the output's samples, or scaled to floats as they are.
// Voices are summed in one fixed order, and gains and positions depend on frame numbers alone, so any
// split of the frames into passes, or a skip over some of them, gives the very same values.

#include "drivers/float_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "drivers/driver.h"
#include "drivers/interpolation_kernels.h"
#include "drivers/sample_store.h"
#include "drivers/voice_walk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kFloatPerSample = 1.0f / 32768;
constexpr int32_t kCentrePanning = 128;
// The engine's pans, 0..64, that the tracker's pan law reads: the panning sent is four times the pan.
constexpr int32_t kCentrePan = 32;

// Positions are 32.32; a position reads the kernel's row of the part of a frame it lies in.
constexpr int32_t kFineBits = kFinePositions.fractionBits;
constexpr int64_t kFineOne = int64_t(1) << kFineBits;
constexpr uint64_t kFineMask = uint64_t(kFineOne) - 1;

// A kernel's rows as a run reads them, held apart from the kernel so that the loops keep them in
// registers.
struct KernelRows {
    explicit KernelRows(const InterpolationKernel& kernel)
        : weights(kernel.weights), taps(uint32_t(kernel.taps)), shift(32 - kernel.phaseBits) {}
    const float* At(uint64_t position) const { return weights + (uint32_t(position & kFineMask) >> shift) * taps; }

    const float* weights;
    uint32_t taps;
    int32_t shift;
};

int64_t FrameOf(uint64_t position) { return int64_t(position >> kFineBits); }
// A loop this short is read through a window of its frames with its continuation on both sides, so
// that taps that run past its ends need no mapping one by one; longer loops only map the taps of the
// few frames around their points.
constexpr int64_t kShortLoopFrames = 256;
constexpr int32_t kWindowValues = int32_t(kShortLoopFrames + 2 * (kMostKernelTaps + 1));

// Σ x[k]·w[k] over the taps (kTaps, or taps when kTaps is 0; a multiple of 4), summed in four lanes
// (lane l takes taps l, l + 4, ...) added as (l0 + l1) + (l2 + l3): the same sums with the vector
// instructions as without, and for four frames at once as for one.
#if defined(__SSE2__)
template <int kTaps>
__m128 LaneSums(const float* x, const float* w, int32_t taps) {
    const int32_t n = kTaps > 0 ? kTaps : taps;
    __m128 sum = _mm_mul_ps(_mm_loadu_ps(x), _mm_loadu_ps(w));
    for (int32_t k = 4; k < n; k += 4) sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(x + k), _mm_loadu_ps(w + k)));
    return sum;
}

template <int kTaps>
float Dot(const float* x, const float* w, int32_t taps) {
    const __m128 lanes = LaneSums<kTaps>(x, w, taps);
    const __m128 pairs = _mm_add_ps(lanes, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

// The dot products of four frames from their lane sums, each added as Dot adds them.
__m128 FourDots(__m128 a, __m128 b, __m128 c, __m128 d) {
    _MM_TRANSPOSE4_PS(a, b, c, d);
    return _mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(c, d));
}
#else
template <int kTaps>
float Dot(const float* x, const float* w, int32_t taps) {
    const int32_t n = kTaps > 0 ? kTaps : taps;
    float lane[4] = {x[0] * w[0], x[1] * w[1], x[2] * w[2], x[3] * w[3]};
    for (int32_t k = 4; k < n; k += 4)
        for (int32_t l = 0; l < 4; ++l) lane[l] += x[k + l] * w[k + l];
    return (lane[0] + lane[1]) + (lane[2] + lane[3]);
}
#endif

// The value a kernel of kTaps taps (0: a multiple of 4 known at run time) reads at the taps x.
template <int kTaps>
float Interpolate(const float* x, const float* w, int32_t taps) {
    if constexpr (kTaps == 1) {
        return x[0];  // its one weight is 1
    } else if constexpr (kTaps == 2) {
        return x[0] * w[0] + x[1] * w[1];
    } else {
        return Dot<kTaps>(x, w, taps);
    }
}

// Frames whose taps lie together in one block of values: tap frame k of channel c is channel[c][k -
// origin], for the frames whose first tap is from lowFirst to highFirst.
struct TapRegion {
    const float* channel[2];
    int64_t origin;
    int64_t lowFirst;
    int64_t highFirst;

    // Frames from `position` on, at most count, whose taps all lie here: none when the first one's do
    // not. Positions move one way within a run, so these frames are a stretch.
    int32_t Frames(int32_t kernelFirst, uint64_t position, int64_t increment, int32_t count) const {
        const int64_t first = FrameOf(position) + kernelFirst;
        if (first < lowFirst || first > highFirst) return 0;
        // The last position going forwards, or the first going backwards, whose taps still lie here.
        const int64_t bound =
            increment > 0 ? (highFirst - kernelFirst + 1) * kFineOne - 1 : (lowFirst - kernelFirst) * kFineOne;
        const int64_t distance = increment > 0 ? bound - int64_t(position) : int64_t(position) - bound;
        return int32_t(std::min<int64_t>(count, distance / std::llabs(increment) + 1));
    }
};

// Where a voice's taps read its stored frames in this pass. Tap frames are counted as the voice counts
// its positions; frame k reads the stored frame that the loop in force puts there (past the loop's end
// its start again, or its frames backwards for ping-pong; before its start likewise once the voice has
// wrapped), and silence outside the sample. Taps read straight from the store where that is the frame
// itself; a short loop is laid out once, with its continuation on both sides, in a window; the few
// frames left map their taps one by one.
class TapReader {
public:
    TapReader(const MixerVoice& voice, const VoiceLimits& limits, const PositionFormat& positions, FloatFrames stored,
              int32_t taps)
        : length((limits.sampleHigh + 1) >> kFineBits),
          loopFirst(limits.loopLow >> kFineBits),
          loopLast(((limits.loopHigh + 1) >> kFineBits) - 1),
          tapCount(taps), margin(taps + 1) {
        looping = voice.loopOn && loopLast >= loopFirst;
        loopLength = loopLast - loopFirst + 1;
        // A turn on the last frame plays it once: one frame less in each round of the loop.
        period = voice.pingPong ? 2 * loopLength - (positions.turnsOnLastFrame ? 1 : 0) : loopLength;
        stereo = stored.right != stored.left;
        store = TapRegion{{stored.left, stored.right}, 0, 0, -1};
        hasWindow = looping && loopLength <= kShortLoopFrames;
        if (hasWindow) {
            // Taps on both sides of the loop's frames, one more for the reading back from a turn.
            const int64_t origin = loopFirst - margin;
            window = TapRegion{
                {windowValues[0], windowValues[stereo ? 1 : 0]}, origin, origin, loopLast + margin - taps + 1};
        }
        Follow(voice);
    }

    // After a wrap or a turn: from the first one on, the frames before the loop read as its own.
    void Follow(const MixerVoice& voice) {
        const bool behind = voice.wrapped || voice.backwards;
        if (built && behind == behindLoop) return;
        behindLoop = behind;
        store.lowFirst = looping && behindLoop ? loopFirst : 0;
        store.highFirst = (looping ? loopLast : length - 1) - tapCount + 1;
        if (hasWindow)
            for (int c = 0; c < (stereo ? 2 : 1); ++c)
                for (int64_t j = 0; j < loopLength + 2 * margin; ++j)
                    windowValues[c][j] = Value(c, window.origin + j);
        built = true;
    }

    bool Stereo() const { return stereo; }
    const TapRegion& Store() const { return store; }
    // The window of a short loop, or null.
    const TapRegion* Window() const { return hasWindow ? &window : nullptr; }

    // The taps of channel c from tap frame `first`, mapped one by one into `gathered`.
    const float* Gather(int c, int64_t first, float* gathered) const {
        for (int32_t k = 0; k < tapCount; ++k) gathered[k] = Value(c, first + k);
        return gathered;
    }

private:
    float Value(int c, int64_t k) const {
        if (looping && (k > loopLast || (k < loopFirst && behindLoop))) {
            int64_t t = (k - loopFirst) % period;
            if (t < 0) t += period;
            k = loopFirst + (t < loopLength ? t : period - 1 - t);
        }
        return k >= 0 && k < length ? store.channel[c][k] : 0.0f;
    }

    int64_t length, loopFirst, loopLast;
    int32_t tapCount;
    int64_t margin;
    bool looping = false, stereo = false, hasWindow = false, behindLoop = false, built = false;
    int64_t loopLength = 0, period = 1;
    TapRegion store{}, window{};
    float windowValues[2][kWindowValues];
};

// The gains of a run's frames: while a ramp moves, each frame's own (`offset` frames into the ramps),
// the voice's times its channel's mute gain ...
struct RampGains {
    [[maybe_unused]] static constexpr bool kConstant = false;  // read by the vector path
    std::pair<float, float> operator()(int32_t j) const {
        const float muteGain = mute.At(offset + j);
        return {left.At(offset + j) * muteGain, right.At(offset + j) * muteGain};
    }
    const GainRamp& left;
    const GainRamp& right;
    const GainRamp& mute;
    int32_t offset;
};

// ... and once they have reached their targets, those.
struct ConstantGains {
    [[maybe_unused]] static constexpr bool kConstant = true;
    std::pair<float, float> operator()(int32_t) const { return {left, right}; }
    float left;
    float right;
};

// A voice's filter through a run, its record held where the loop keeps it apart from the accumulators
// and given back at the end: kFiltered 1 for a filtered voice, 0 for one without (filter null), -1 told
// at run time.
template <int kFiltered>
class RunFilter {
public:
    explicit RunFilter(VoiceFilter* filterIn) : filter(filterIn), told(filterIn != nullptr) {
        if constexpr (kFiltered != 0)
            if (On()) state = *filter;
    }
    ~RunFilter() {
        if constexpr (kFiltered != 0)
            if (On()) *filter = state;
    }
    RunFilter(const RunFilter&) = delete;
    RunFilter& operator=(const RunFilter&) = delete;

    // The filter's output for channel ch's value of this frame; the value itself when unfiltered.
    float operator()(int ch, float x) {
        if constexpr (kFiltered != 0)
            if (On()) return FilterFrame(state, ch, state.phase, x);
        return x;
    }
    // After each frame's channels.
    void NextFrame() {
        if constexpr (kFiltered != 0)
            if (On()) EndFilterFrame(state);
    }
    // Whole blocks of four frames go as one, through FilterBlocks on the record, from a block's start.
    bool AtBlockStart() const { return state.phase == 0; }
    auto& Record() { return state; }

private:
    bool On() const {
        if constexpr (kFiltered < 0) return told;
        return kFiltered != 0;
    }

    // No record at all for a voice known to be unfiltered, which then costs nothing more.
    struct NoRecord {
        uint8_t phase = 0;
    };

    VoiceFilter* filter;
    const bool told;
    std::conditional_t<kFiltered != 0, VoiceFilter, NoRecord> state;
};

#if defined(__SSE2__)
// The blocks of a voice without a filter: its values as they are.
struct Unfiltered {
    template <class Record>
    explicit Unfiltered(Record&) {}
    __m128 operator()(int, __m128 x) const { return x; }
};
#endif

// Frames of a run from the position on, each read through the kernel and added to the accumulators
// (two a frame for stereo output) with the gains that gains(j) gives frame j. A stereo sample gives each
// side its own channel; mono output takes their mean. Stretches whose taps lie in the store, or in the
// window of a short loop, are read there in a loop of their own; the frames left gather their taps. A
// filtered voice's values go through its filter (each channel of a stereo sample its own) before the
// gains, in whole blocks of four frames where the stretch holds them, frame by frame elsewhere.
template <int kTaps, bool kStereoOutput, int kStereoSample, int kFiltered, class Gains>
void RenderFrames(const TapReader& reader, const InterpolationKernel& kernel, uint64_t position, int64_t increment,
                  int32_t count, float* accumulator, Gains gains, VoiceFilter* voiceFilter) {
    const bool stereoSample = kStereoSample < 0 ? reader.Stereo() : kStereoSample != 0;
    const int32_t taps = kTaps > 0 ? kTaps : kernel.taps;
    const KernelRows rows(kernel);
    RunFilter<kFiltered> filter(voiceFilter);
    const auto accumulate = [&](int32_t j, float leftValue, float rightValue) {
        const auto [leftGain, rightGain] = gains(j);
        if constexpr (kStereoOutput) {
            accumulator[2 * j] += leftGain * leftValue;
            accumulator[2 * j + 1] += rightGain * rightValue;
        } else {
            if (stereoSample) leftValue = (leftValue + rightValue) * 0.5f;
            accumulator[j] += leftGain * leftValue;
        }
    };
    const auto add = [&](int32_t j, const float* leftTaps, const float* rightTaps, uint64_t at) {
        const float* weights = rows.At(at);
        const float leftValue = filter(0, Interpolate<kTaps>(leftTaps, weights, taps));
        float rightValue = leftValue;
        if (stereoSample) rightValue = filter(1, Interpolate<kTaps>(rightTaps, weights, taps));
        filter.NextFrame();
        accumulate(j, leftValue, rightValue);
    };
    // A stretch of frames read from one region.
    const auto stretch = [&](const TapRegion& region, int32_t& j, int32_t frames) {
        const float* const left = region.channel[0] - region.origin + kernel.first;
        const float* const right = region.channel[1] - region.origin + kernel.first;
        const int32_t end = j + frames;
#if defined(__SSE2__)
        // A filtered voice goes frame by frame to its filter's next block, then by whole blocks.
        if constexpr (kFiltered > 0)
            for (; j < end && !filter.AtBlockStart(); ++j, position += uint64_t(increment))
                add(j, left + FrameOf(position), right + FrameOf(position), position);
        // Four frames at a time: the wider kernels' sums added across the lanes together, the others'
        // values put into the vectors by registers (four narrow stores read back as one wide load would
        // wait on each other); a filtered voice's values go through its filter as a block.
        const auto fourValues = [&](__m128& leftValues, __m128& rightValues) {
            if constexpr (kTaps != 1 && kTaps != 2) {
                __m128 lanes[2][4];
                for (int q = 0; q < 4; ++q, position += uint64_t(increment)) {
                    const int64_t frame = FrameOf(position);
                    const float* weights = rows.At(position);
                    lanes[0][q] = LaneSums<kTaps>(left + frame, weights, taps);
                    if (stereoSample) lanes[1][q] = LaneSums<kTaps>(right + frame, weights, taps);
                }
                leftValues = FourDots(lanes[0][0], lanes[0][1], lanes[0][2], lanes[0][3]);
                if (stereoSample) rightValues = FourDots(lanes[1][0], lanes[1][1], lanes[1][2], lanes[1][3]);
            } else {
                const auto valueOf = [&](const float* channel, int32_t q) {
                    const uint64_t at = position + uint64_t(q) * uint64_t(increment);
                    return Interpolate<kTaps>(channel + FrameOf(at), rows.At(at), taps);
                };
                const auto valuesOf = [&](const float* channel) {
                    return _mm_setr_ps(valueOf(channel, 0), valueOf(channel, 1), valueOf(channel, 2), valueOf(channel, 3));
                };
                leftValues = valuesOf(left);
                if (stereoSample) rightValues = valuesOf(right);
                position += 4 * uint64_t(increment);
            }
        };
        if constexpr (Gains::kConstant && ((kTaps != 1 && kTaps != 2) || kFiltered > 0)) {
            std::conditional_t<(kFiltered > 0), FilterBlocks, Unfiltered> blocks(filter.Record());
            const auto [leftGain, rightGain] = gains(0);
            const __m128 pairGains = _mm_setr_ps(leftGain, rightGain, leftGain, rightGain);
            for (; j + 4 <= end; j += 4) {
                __m128 leftValues, rightValues;
                fourValues(leftValues, rightValues);
                leftValues = blocks(0, leftValues);
                if (stereoSample) rightValues = blocks(1, rightValues);
                else rightValues = leftValues;
                float* out = accumulator + (kStereoOutput ? 2 : 1) * j;
                if constexpr (kStereoOutput) {
                    const __m128 low = _mm_mul_ps(_mm_unpacklo_ps(leftValues, rightValues), pairGains);
                    const __m128 high = _mm_mul_ps(_mm_unpackhi_ps(leftValues, rightValues), pairGains);
                    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), low));
                    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), high));
                } else {
                    __m128 values = leftValues;
                    if (stereoSample) values = _mm_mul_ps(_mm_add_ps(leftValues, rightValues), _mm_set1_ps(0.5f));
                    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(values, _mm_set1_ps(leftGain))));
                }
            }
        }
        // A filtered voice's frames while its gains move: whole blocks too, each frame its own gains.
        if constexpr (!Gains::kConstant && kFiltered > 0) {
            FilterBlocks blocks(filter.Record());
            for (; j + kFilterBlockFrames <= end; j += kFilterBlockFrames) {
                __m128 leftValues, rightValues;
                fourValues(leftValues, rightValues);
                alignas(16) float values[2][kFilterBlockFrames];
                _mm_store_ps(values[0], blocks(0, leftValues));
                if (stereoSample) _mm_store_ps(values[1], blocks(1, rightValues));
                for (int q = 0; q < kFilterBlockFrames; ++q)
                    accumulate(j + q, values[0][q], stereoSample ? values[1][q] : values[0][q]);
            }
        }
#endif
        for (; j < end; ++j, position += uint64_t(increment)) {
            const int64_t frame = FrameOf(position);
            add(j, left + frame, right + frame, position);
        }
    };
    // Positions of a run lie in the sample, so they are taken unsigned; a negative step wraps to them.
    for (int32_t j = 0; j < count;) {
        const TapRegion* region = &reader.Store();
        int32_t frames = region->Frames(kernel.first, position, increment, count - j);
        if (frames == 0 && (region = reader.Window()) != nullptr)
            frames = region->Frames(kernel.first, position, increment, count - j);
        if (frames > 0) {
            stretch(*region, j, frames);
            continue;
        }
        float gathered[2][kMostKernelTaps];
        const int64_t first = FrameOf(position) + kernel.first;
        add(j, reader.Gather(0, first, gathered[0]), stereoSample ? reader.Gather(1, first, gathered[1]) : nullptr,
            position);
        ++j;
        position += uint64_t(increment);
    }
}

// One run of a voice: count frames, `offset` frames into its ramps; the frames while a ramp moves take
// each its own gains, the rest the ramps' targets.
template <int kTaps, bool kStereoOutput, int kStereoSample, int kFiltered>
void RenderRun(const TapReader& reader, const InterpolationKernel& kernel, uint64_t position, int64_t increment,
               const VoiceGains& gains, const GainRamp& mute, int32_t offset, int32_t count, float* accumulator,
               VoiceFilter* filter) {
    const int32_t moving =
        std::clamp(std::max({gains.left.FramesLeft(), gains.right.FramesLeft(), mute.FramesLeft()}) - offset, 0, count);
    RenderFrames<kTaps, kStereoOutput, kStereoSample, kFiltered>(reader, kernel, position, increment, moving,
                                                                 accumulator,
                                                                 RampGains{gains.left, gains.right, mute, offset}, filter);
    RenderFrames<kTaps, kStereoOutput, kStereoSample, kFiltered>(
        reader, kernel, position + uint64_t(moving) * uint64_t(increment), increment, count - moving,
        accumulator + (kStereoOutput ? 2 : 1) * moving, ConstantGains{gains.left.to * mute.to, gains.right.to * mute.to},
        filter);
}

using RunFunction = void (*)(const TapReader&, const InterpolationKernel&, uint64_t, int64_t, const VoiceGains&,
                             const GainRamp&, int32_t, int32_t, float*, VoiceFilter*);

// With the vector instructions, the runs that gain most from what they know at compile time have
// their own: stereo samples apart, and the widths the vector loops most play. Elsewhere one loop serves
// each, which keeps the WebAssembly small.
template <int kTaps, int kFiltered>
RunFunction RunFor(bool stereoOutput, bool stereoSample) {
#if defined(__SSE2__)
    if (stereoSample)
        return stereoOutput ? RenderRun<kTaps, true, 1, kFiltered> : RenderRun<kTaps, false, 1, kFiltered>;
    return stereoOutput ? RenderRun<kTaps, true, 0, kFiltered> : RenderRun<kTaps, false, 0, kFiltered>;
#else
    (void)stereoSample;  // told by the reader, in one loop for both
    return stereoOutput ? RenderRun<kTaps, true, -1, kFiltered> : RenderRun<kTaps, false, -1, kFiltered>;
#endif
}

template <int kFiltered>
RunFunction RunFor(const InterpolationKernel& kernel, bool stereoOutput, bool stereoSample) {
    switch (kernel.taps) {
        case 1: return RunFor<1, kFiltered>(stereoOutput, stereoSample);
        case 2: return RunFor<2, kFiltered>(stereoOutput, stereoSample);
#if defined(__SSE2__)
        // The cubic's, and the sinc's up to two frames a step.
        case 4: return RunFor<4, kFiltered>(stereoOutput, stereoSample);
        case 12: return RunFor<12, kFiltered>(stereoOutput, stereoSample);
        case 16: return RunFor<16, kFiltered>(stereoOutput, stereoSample);
        case 20: return RunFor<20, kFiltered>(stereoOutput, stereoSample);
        case 24: return RunFor<24, kFiltered>(stereoOutput, stereoSample);
#endif
        default: return RunFor<0, kFiltered>(stereoOutput, stereoSample);
    }
}

// Without the vector instructions the filter is told at run time too (null for none), in the same loops.
RunFunction RunFor(const InterpolationKernel& kernel, bool stereoOutput, bool stereoSample, bool filtered) {
#if defined(__SSE2__)
    return filtered ? RunFor<1>(kernel, stereoOutput, stereoSample) : RunFor<0>(kernel, stereoOutput, stereoSample);
#else
    (void)filtered;
    return RunFor<-1>(kernel, stereoOutput, stereoSample);
#endif
}

// The accumulators rounded to the nearest 16-bit sample and clipped.
void StoreSixteenBits(const float* mix, int32_t values, uint8_t* out) {
    int32_t i = 0;
#if defined(__SSE2__)
    // Clipped in floats first: the conversion rounds to nearest as lrint does, and would give the
    // value for overflow on samples far out of range.
    const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
    for (; i + 8 <= values; i += 8) {
        const __m128i a = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(mix + i), low), high));
        const __m128i b = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(mix + i + 4), low), high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(a, b));
    }
#endif
    for (; i < values; ++i) {
        const int16_t sample = int16_t(std::lrint(std::clamp(mix[i], -32768.0f, 32767.0f)));
        std::memcpy(out + 2 * i, &sample, sizeof sample);
    }
}

}  // namespace

FloatPass::FloatPass(const SampleStore& storeIn) : store(storeIn) {
    for (GainRamp& gain : muteGains) gain.Set(1);
}

void FloatPass::SetMutes(uint64_t mutedChannels, bool settle) noexcept {
    for (int32_t ch = 0; ch < kPatternChannels; ++ch) {
        const float gain = ((mutedChannels >> ch) & 1) != 0 ? 0.0f : 1.0f;
        if (settle)
            muteGains[ch].Set(gain);
        else
            muteGains[ch].MoveTo(gain, sound.rampFrames);
    }
}

int64_t FloatPass::Step(uint32_t frequency, int32_t mixRate) const noexcept {
    return int64_t(std::min<uint64_t>(FrequencyToFineIncrement(frequency, uint32_t(mixRate)), INT64_MAX / 4));
}

void FloatPass::SetSound(const Sound& soundIn) {
    sound = soundIn;
    positions = sound.pingPong == PingPong::Tracker ? &kTrackerPositions : &kFinePositions;
    PrepareInterpolationKernel(sound.interpolation);
}

void FloatPass::PrepareEveryKernel() const { PrepareEveryInterpolationKernel(sound.interpolation); }

void FloatPass::Start(uint16_t outputFormatIn, OutputLevels levels) {
    outputFormat = outputFormatIn;
    fullGain = float(std::ldexp(double(levels.voiceAmplitude), levels.outputShift - 8)) * levels.mixingGain;
    for (FadingVoice& fading : state.fading) fading.voice.active = 0;
}

void FloatPass::PrepareVoice(int32_t slot, const MixerVoice& voice, bool starting) noexcept {
    VoiceGains& gains = state.voices[slot];
    if (starting) {
        gains.left.Set(0);
        gains.right.Set(0);
    }
    const float level = fullGain * float(voice.volume) / 255;
    float left = level, right = level;
    if (outputFormat & OUTPUT_STEREO) {
        const int32_t p = voice.panning;
        if (sound.panLaw == PanLaw::Tracker) {
            // The tracker's pans: (64 - P) / 32 and P / 32; the separation scales P's distance from the
            // centre. A surround voice is centred, its right side inverted.
            const float offset =
                std::clamp(float(((p + 2) >> 2) - kCentrePan) * float(sound.stereoSeparation) / kPlainStereoSeparation,
                           -float(kCentrePan), float(kCentrePan));
            left *= (kCentrePan - offset) / kCentrePan;
            right *= (kCentrePan + offset) / kCentrePan;
            if (voice.surround) right = -right;
        } else {
            // The plain pans: the near side full, the far one (255 - p) / 128 or p / 128 of it; the
            // separation scales the difference between the sides, 0 leaving both full.
            const float leftPan = float(p < kCentrePanning ? 128 : 255 - p) / 128;
            const float rightPan = float(p < kCentrePanning ? p : 128) / 128;
            const float spread = std::clamp(
                (rightPan - leftPan) * float(sound.stereoSeparation) / kPlainStereoSeparation, -1.0f, 1.0f);
            left *= spread > 0 ? 1 - spread : 1;
            right *= spread < 0 ? 1 + spread : 1;
        }
    }
    gains.left.MoveTo(left, sound.rampFrames);
    gains.right.MoveTo(right, sound.rampFrames);
}

void FloatPass::VoiceEnds(int32_t slot, const MixerVoice& voice) noexcept {
    const VoiceGains& gains = state.voices[slot];
    if (sound.rampFrames <= 0 || gains.Silent()) return;
    FadingVoice* taken = &state.fading[0];
    for (FadingVoice& fading : state.fading) {
        if (!fading.voice.active) {
            taken = &fading;
            break;
        }
        if (fading.gains.left.FramesLeft() < taken->gains.left.FramesLeft()) taken = &fading;
    }
    *taken = FadingVoice{voice, gains};
    taken->voice.active = 1;
    taken->voice.startPending = 0;
    taken->gains.left.MoveTo(0, sound.rampFrames);
    taken->gains.right.MoveTo(0, sound.rampFrames);
}

void FloatPass::MixVoice(MixerVoice& voice, VoiceGains& gains, int32_t frames, bool mix) noexcept {
    const FloatFrames stored = store.Floats(voice.sampleHandle);
    VoiceWalk walk(voice, store, *positions, stored.left != nullptr, frames);
    const GainRamp& mute = muteGains[std::min<int32_t>(voice.channel, kNoChannel)];
    // A filtered voice that is heard renders even when nothing is mixed, so that its filter's history
    // is what rendering would have left (the accumulators take what it adds, which is never output).
    const bool filtered = Filtered(voice.filter);
    if ((!mix && !filtered) || gains.Silent() || mute.Silent()) {
        walk.Skip();
    } else {
        const bool stereoOutput = (outputFormat & OUTPUT_STEREO) != 0;
        // What is never output stays finite.
        if (!mix) std::fill(accumulators, accumulators + (stereoOutput ? 2 : 1) * frames, 0.0f);
        const InterpolationKernel& kernel =
            KernelFor(sound.interpolation, double(std::llabs(voice.increment)) / double(kFineOne));
        const RunFunction run = RunFor(kernel, stereoOutput, stored.right != stored.left, filtered);
        // On the way back from a ping-pong turn the voice stands at 2·loopHigh - x for the x it would have
        // reached, whose frame there is the one before x's mirror: an interpolating kernel reads one
        // frame less two steps of 2^-32 earlier, so that the turn reads the loop's end twice exactly as
        // the nearest frame does, and the frames back as they were met going forwards. The position then
        // reads two steps on, through taps that begin one frame earlier, which stays unsigned. A turn on
        // the last frame stands one step less short of the mirror (turnAtEnd): one step on.
        InterpolationKernel backward = kernel;
        backward.first -= 1;
        const uint64_t backwardSteps = positions->turnsOnLastFrame ? 1 : 2;
        TapReader reader(voice, walk.limits, *positions, stored, kernel.taps);
        while (walk.runLeft > 0 || walk.NextRun()) {
            reader.Follow(voice);
            const bool turned = voice.backwards && kernel.taps > 1;
            run(reader, turned ? backward : kernel, uint64_t(voice.position) + (turned ? backwardSteps : 0),
                voice.increment, gains, mute, walk.done, walk.runLeft,
                accumulators + (stereoOutput ? 2 : 1) * walk.done, filtered ? &voice.filter : nullptr);
            walk.Advance(walk.runLeft);
        }
    }
    gains.left.Advance(frames);
    gains.right.Advance(frames);
}

void FloatPass::MixFadingVoices(int32_t frames, bool mix) noexcept {
    for (FadingVoice& fading : state.fading) {
        if (!fading.voice.active) continue;
        MixVoice(fading.voice, fading.gains, frames, mix);
        if (fading.gains.left.FramesLeft() == 0 && fading.gains.right.FramesLeft() == 0) fading.voice.active = 0;
    }
}

void FloatPass::Skip(MixerVoice* voices, int32_t pool, int32_t frames) noexcept {
    for (int32_t v = 0; v < pool; ++v)
        if (voices[v].active) MixVoice(voices[v], state.voices[v], frames, false);
    MixFadingVoices(frames, false);
    for (GainRamp& gain : muteGains) gain.Advance(frames);
}

void FloatPass::Render(MixerVoice* voices, int32_t pool, MixTarget target, int32_t frames) noexcept {
    const int32_t values = (outputFormat & OUTPUT_STEREO) ? 2 * frames : frames;
    std::fill(accumulators, accumulators + values, 0.0f);
    for (int32_t v = 0; v < pool; ++v)
        if (voices[v].active) MixVoice(voices[v], state.voices[v], frames, true);
    MixFadingVoices(frames, true);
    for (GainRamp& gain : muteGains) gain.Advance(frames);
    if (target.floats != nullptr) {
        for (int32_t i = 0; i < values; ++i) target.floats[i] = accumulators[i] * kFloatPerSample;
    } else if (outputFormat & OUTPUT_16BIT) {
        StoreSixteenBits(accumulators, values, target.bytes);
    } else {
        for (int32_t i = 0; i < values; ++i)
            target.bytes[i] = uint8_t(std::lrint(std::clamp(accumulators[i] / 256, -128.0f, 127.0f)) + 128);
    }
}
