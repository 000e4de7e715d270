#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A voice's resonant low-pass: two poles, y[n] = a·x[n] + b·y[n-1] + c·y[n-2], on each channel of its
// sample before its gains. It runs in blocks of four frames counted from the note's first frame: each
// output of a block is its inputs so far through the filter's first four terms of response plus the two
// outputs before the block through their responses, y[k] = Σ h[k-i]·x[i] + g1[k]·y[-1] + g2[k]·y[-2], so
// that the recursion waits on the block's last two outputs once every four frames instead of on each
// output, and a whole block is one vector sum. A block's frames come out the same sums whether it runs
// whole or frame by frame, so every output is the same however the frames are split into passes. A plain
// record inside the mixer's voice, so that a snapshot takes its history along and a seek stays exact.
struct VoiceFilter {
    float a;
    float b;
    float c;
    // The first four terms of the response to an input (h) and to the two outputs before a block.
    float h[4];
    float g1[4];
    float g2[4];
    // Each of the sample's channels: the two outputs before the block, the block's inputs so far, and
    // the last two outputs.
    float before[2][2];
    float inputs[2][3];
    float last[2][2];
    // What the coefficients were worked out from (SetVoiceFilter), at the rate of the mixer's PlayStart.
    int16_t cutoff;
    uint8_t resonance;
    // 0 while the voice is unfiltered, so that a record filled with zeros is.
    uint8_t on;
    // The next frame's place in its block, 0..3.
    uint8_t phase;
    // Bit ch: an output of channel ch in this block was held at kFilterRange, so that the block's later
    // outputs follow the recursion from it.
    uint8_t held;
};

// The cutoff that leaves a voice unfiltered.
constexpr int32_t kFilterOff = -1;
// Cutoffs come in 1/256 steps of the 128 the format has: 0..kMostFilterCutoff; resonances 0..127.
constexpr int32_t kFilterCutoffSteps = 256;
constexpr int32_t kMostFilterCutoff = 127 * kFilterCutoffSteps;
constexpr int32_t kMostFilterResonance = 127;
constexpr int32_t kFilterBlockFrames = 4;
// The most an output may reach either way, in the sample's values (8-bit units): twice their 16-bit
// range, within which the tracker's renders show its filter holding a resonance that rings past it.
constexpr float kFilterRange = 256;

inline bool Filtered(const VoiceFilter& filter) { return filter.on != 0; }

// Sets the filter for a cutoff (kFilterOff, or 0..kMostFilterCutoff, more counting as the most) and a
// resonance (0..127, likewise) at mixRate frames a second, the rate of every call until the mixer starts
// again; the history stays.
void SetVoiceFilter(VoiceFilter& filter, int32_t cutoff, int32_t resonance, int32_t mixRate);
// Empties the history, as at the start of a note.
void ClearFilterHistory(VoiceFilter& filter);
// Sets history values too small to be heard to 0, so that a decaying filter never computes on
// subnormal floats, which cost many times a normal one.
void FlushFilterHistory(VoiceFilter& filter);

// Channel ch's output for the input x at place k of its block: the block's sum while nothing in the
// block was held, then the recursion. Leaves the frame's place as it is (EndFilterFrame).
inline float FilterFrame(VoiceFilter& f, int ch, int k, float x) {
    float* const in = f.inputs[ch];
    float* const last = f.last[ch];
    float y;
    if (!((f.held >> ch) & 1)) {
        const float x1 = k > 0 ? in[k - 1] : 0.0f, x2 = k > 1 ? in[k - 2] : 0.0f, x3 = k > 2 ? in[k - 3] : 0.0f;
        const float p = ((f.h[0] * x + f.h[1] * x1) + f.h[2] * x2) + f.h[3] * x3;
        y = (p + f.g2[k] * f.before[ch][1]) + f.g1[k] * f.before[ch][0];
    } else {
        y = (f.a * x + f.c * last[1]) + f.b * last[0];
    }
    if (std::fabs(y) > kFilterRange) {
        y = std::copysign(kFilterRange, y);
        f.held = uint8_t(f.held | (1 << ch));
    }
    if (k < kFilterBlockFrames - 1) in[k] = x;
    last[1] = last[0];
    last[0] = y;
    return y;
}

// After a whole block's channels: the block's last two outputs are the ones before the next.
inline void EndFilterBlock(VoiceFilter& f) {
    for (int ch = 0; ch < 2; ++ch) {
        f.before[ch][0] = f.last[ch][0];
        f.before[ch][1] = f.last[ch][1];
    }
    f.held = 0;
}

// After each frame's channels: the next place, and at a block's end EndFilterBlock.
inline void EndFilterFrame(VoiceFilter& f) {
    f.phase = uint8_t((f.phase + 1) & (kFilterBlockFrames - 1));
    if (f.phase == 0) EndFilterBlock(f);
}

#if defined(__SSE2__)
// A filter through whole blocks from a block's start (its place 0) to a block's end: each of channel
// ch's blocks of four outputs for its four inputs is the same sums as FilterFrame's, as one vector sum;
// the two outputs before the next block stay in registers, so that the recursion waits on no memory.
// A block in which an output reaches kFilterRange goes frame by frame. Gives the record back at the end,
// if a block ran.
class FilterBlocks {
public:
    explicit FilterBlocks(VoiceFilter& filterIn)
        : f(filterIn),
          h0(_mm_set1_ps(f.h[0])),
          h1(_mm_set1_ps(f.h[1])),
          h2(_mm_set1_ps(f.h[2])),
          h3(_mm_set1_ps(f.h[3])),
          g1(_mm_loadu_ps(f.g1)),
          g2(_mm_loadu_ps(f.g2)),
          range(_mm_set1_ps(kFilterRange)) {
        for (int ch = 0; ch < 2; ++ch) {
            before1[ch] = _mm_set1_ps(f.before[ch][0]);
            before2[ch] = _mm_set1_ps(f.before[ch][1]);
        }
    }
    ~FilterBlocks() {
        if (!ran) return;  // the record as it was, at a block's start or not
        for (int ch = 0; ch < 2; ++ch) {
            f.before[ch][0] = f.last[ch][0] = _mm_cvtss_f32(before1[ch]);
            f.before[ch][1] = f.last[ch][1] = _mm_cvtss_f32(before2[ch]);
        }
    }
    FilterBlocks(const FilterBlocks&) = delete;
    FilterBlocks& operator=(const FilterBlocks&) = delete;

    // Inlined into the loops that call it, which keep the filter's vectors in registers; the rare
    // frame-by-frame block is a call of its own.
    [[gnu::always_inline]] __m128 operator()(int ch, __m128 x) {
        ran = true;
        const __m128i bits = _mm_castps_si128(x);
        const __m128 x1 = _mm_castsi128_ps(_mm_slli_si128(bits, 4));  // the lanes' inputs one frame before
        const __m128 x2 = _mm_castsi128_ps(_mm_slli_si128(bits, 8));
        const __m128 x3 = _mm_castsi128_ps(_mm_slli_si128(bits, 12));
        const __m128 p = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(h0, x), _mm_mul_ps(h1, x1)), _mm_mul_ps(h2, x2)), _mm_mul_ps(h3, x3));
        __m128 y = _mm_add_ps(_mm_add_ps(p, _mm_mul_ps(g2, before2[ch])), _mm_mul_ps(g1, before1[ch]));
        if (_mm_movemask_ps(_mm_cmpgt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), y), range)) != 0) y = FrameByFrame(ch, x);
        before1[ch] = _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 3, 3));
        before2[ch] = _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 2, 2, 2));
        return y;
    }

private:
    [[gnu::noinline]] __m128 FrameByFrame(int ch, __m128 x) {
        f.before[ch][0] = _mm_cvtss_f32(before1[ch]);
        f.before[ch][1] = _mm_cvtss_f32(before2[ch]);
        f.last[ch][0] = f.before[ch][0];
        f.last[ch][1] = f.before[ch][1];
        alignas(16) float values[kFilterBlockFrames];
        _mm_store_ps(values, x);
        for (int k = 0; k < kFilterBlockFrames; ++k) values[k] = FilterFrame(f, ch, k, values[k]);
        f.held = uint8_t(f.held & ~(1 << ch));  // the block is over for this channel
        return _mm_load_ps(values);
    }

    VoiceFilter& f;
    const __m128 h0, h1, h2, h3, g1, g2, range;
    __m128 before1[2], before2[2];
    bool ran = false;
};
#endif
