#pragma once

// The vector loops of the integer pass, written once over the width of a register and compiled by the
// file of each instruction set for itself (vector_runs_ssse3.cpp, vector_runs_avx2.cpp). The
// accumulators lie in planes, each side its own 32-bit sums. A register holds a frame of each of two
// voices in each pair of 16-bit lanes, a's first, as the stored value times 256; one 16-bit
// multiply-add by the two voices' levels then gives a side of that frame, so the left and the right
// plane take one multiply-add each for both voices. The frames of a voice come from one load of 16
// stored bytes, a window, and one byte shuffle, which puts the byte at each frame's offset in the
// window into the high byte of its lane: a window serves 16 frames at steps of up to a frame, 8 up to
// 2.1 frames, 4 up to 5 frames (one frame less with interpolation, which reads the next byte too);
// faster voices, and what is left of a run after its last window, take the scalar loop on the planes.
// The products are those of the scalar loops, and the sums too, modulo 2^32. A run adds its sums to
// the planes, or, as its role in the pass has it, writes them there or clips the totals straight to
// 16-bit stereo frames (RunRole).
//
// Everything here lies in an unnamed namespace, so that each file that includes it keeps its own
// copy, built with its own instructions.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "drivers/integer_runs.h"

namespace {

// The highest level a 16-bit lane holds.
constexpr int32_t kMostVectorLevel = 32767;

// 128-bit registers: four frames of two voices.
struct Lanes128 {
    using Vector = __m128i;
    static constexpr int kFrames = 4;

    static Vector Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
    static Vector Window(const int8_t* at) { return Load(at); }
    static Vector Splat(uint32_t lanes) { return _mm_set1_epi32(int32_t(lanes)); }
    static Vector Add16(Vector a, Vector b) { return _mm_add_epi16(a, b); }
    static Vector Sub16(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
    template <int kBits>
    static Vector ShiftRight16(Vector a) { return _mm_srli_epi16(a, kBits); }
    template <int kBits>
    static Vector ShiftRightSigned16(Vector a) { return _mm_srai_epi16(a, kBits); }
    template <int kBits>
    static Vector ShiftLeft16(Vector a) { return _mm_slli_epi16(a, kBits); }
    static Vector MultiplyHigh16(Vector a, Vector b) { return _mm_mulhi_epi16(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector Shuffle(Vector bytes, Vector indices) { return _mm_shuffle_epi8(bytes, indices); }
    static Vector MultiplyAdd(Vector a, Vector b) { return _mm_madd_epi16(a, b); }
    static Vector Add32(Vector a, Vector b) { return _mm_add_epi32(a, b); }
    static void Store(void* at, Vector v) { _mm_storeu_si128(static_cast<__m128i*>(at), v); }
    // The frames of both sides' totals, shifted, clamped by the saturating pack and interleaved.
    static void StoreFrames16(uint8_t* at, Vector left, Vector right, __m128i shift) {
        left = _mm_sra_epi32(left, shift);
        right = _mm_sra_epi32(right, shift);
        Store(at, _mm_packs_epi32(_mm_unpacklo_epi32(left, right), _mm_unpackhi_epi32(left, right)));
    }
};

#if defined(__AVX2__)
// 256-bit registers: eight frames of two voices, four in each half. The byte shuffle stays within each
// half, so the window is put into both.
struct Lanes256 {
    using Vector = __m256i;
    static constexpr int kFrames = 8;

    static Vector Load(const void* at) { return _mm256_loadu_si256(static_cast<const __m256i*>(at)); }
    static Vector Window(const int8_t* at) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    }
    static Vector Splat(uint32_t lanes) { return _mm256_set1_epi32(int32_t(lanes)); }
    static Vector Add16(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
    static Vector Sub16(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
    template <int kBits>
    static Vector ShiftRight16(Vector a) { return _mm256_srli_epi16(a, kBits); }
    template <int kBits>
    static Vector ShiftRightSigned16(Vector a) { return _mm256_srai_epi16(a, kBits); }
    template <int kBits>
    static Vector ShiftLeft16(Vector a) { return _mm256_slli_epi16(a, kBits); }
    static Vector MultiplyHigh16(Vector a, Vector b) { return _mm256_mulhi_epi16(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector Shuffle(Vector bytes, Vector indices) { return _mm256_shuffle_epi8(bytes, indices); }
    static Vector MultiplyAdd(Vector a, Vector b) { return _mm256_madd_epi16(a, b); }
    static Vector Add32(Vector a, Vector b) { return _mm256_add_epi32(a, b); }
    static void Store(void* at, Vector v) { _mm256_storeu_si256(static_cast<__m256i*>(at), v); }
    // As Lanes128's, in each half: the halves' frames come out in their order.
    static void StoreFrames16(uint8_t* at, Vector left, Vector right, __m128i shift) {
        left = _mm256_sra_epi32(left, shift);
        right = _mm256_sra_epi32(right, shift);
        Store(at, _mm256_packs_epi32(_mm256_unpacklo_epi32(left, right), _mm256_unpackhi_epi32(left, right)));
    }
};
#endif

// Two 16-bit lanes, a's the lower.
constexpr uint32_t LanePair(int32_t a, int32_t b) { return uint32_t(uint16_t(a)) | uint32_t(uint16_t(b)) << 16; }

uint32_t Magnitude(int32_t increment) { return increment < 0 ? 0u - uint32_t(increment) : uint32_t(increment); }

// How far frame k of a window of kFrames lies from the window's lowest position: its first for a voice
// going forwards, its last for one going backwards.
template <int kFrames>
int32_t FromLowest(int32_t increment, int k) {
    return increment >= 0 ? k * increment : (kFrames - 1 - k) * -increment;
}

// The frames of both voices at the offsets in the high bytes of the lanes: a's lanes from a's window,
// b's from b's. An index with its top bit set gives 0, which fills each lane's low byte and the other
// voice's lanes.
template <class Ops>
typename Ops::Vector Frames(typename Ops::Vector windowA, typename Ops::Vector windowB, typename Ops::Vector offsets) {
    const typename Ops::Vector onlyA = Ops::Splat(0x80800080u), onlyB = Ops::Splat(0x00808080u);
    return Ops::Or(Ops::Shuffle(windowA, Ops::Or(offsets, onlyA)), Ops::Shuffle(windowB, Ops::Or(offsets, onlyB)));
}

// x + ((next - x) * fraction >> 11), with x and next held times 256: the difference is taken times 32,
// whose product's high half with the fraction is the term to the bit.
template <class Ops>
typename Ops::Vector Interpolated(typename Ops::Vector x, typename Ops::Vector next, typename Ops::Vector fractions) {
    const typename Ops::Vector difference =
        Ops::Sub16(Ops::template ShiftRightSigned16<3>(next), Ops::template ShiftRightSigned16<3>(x));
    return Ops::Add16(x, Ops::template ShiftLeft16<8>(Ops::MultiplyHigh16(difference, fractions)));
}

// A register's sums of frames from frame on, as the run's role has it (stereo for all but adding).
template <class Ops, bool kStereo, RunRole kRole>
void Deliver(const RunTarget& target, int32_t frame, typename Ops::Vector left, typename Ops::Vector right,
             __m128i shift) {
    if constexpr (kRole == kAddRun) {
        Ops::Store(target.left + frame, Ops::Add32(Ops::Load(target.left + frame), left));
        if constexpr (kStereo) Ops::Store(target.right + frame, Ops::Add32(Ops::Load(target.right + frame), right));
    } else if constexpr (kRole == kFirstRun) {
        Ops::Store(target.left + frame, left);
        Ops::Store(target.right + frame, right);
    } else {
        if constexpr (kRole == kLastRun) {
            left = Ops::Add32(Ops::Load(target.left + frame), left);
            right = Ops::Add32(Ops::Load(target.right + frame), right);
        }
        Ops::StoreFrames16(target.frames + 4 * frame, left, right, shift);
    }
}

// The frames of a pair's run a window of kWindowFrames at a time, from positions pa and pb on, which it
// moves past them; the frames done, a multiple of kWindowFrames.
template <class Ops, bool kStereo, bool kInterpolate, RunRole kRole, int kWindowFrames>
int32_t RenderWindows(const RunVoice& a, const RunVoice& b, RunTarget target, int32_t count, uint32_t& pa,
                      uint32_t& pb) {
    using Vector = typename Ops::Vector;
    constexpr int kRegisters = kWindowFrames / Ops::kFrames;
    if (count < kWindowFrames) return 0;
    // Each frame's distance from its window's lowest position, in the lanes of its register.
    int16_t distances[2 * kWindowFrames];
    for (int k = 0; k < kWindowFrames; ++k) {
        distances[2 * k] = int16_t(FromLowest<kWindowFrames>(a.increment, k));
        distances[2 * k + 1] = int16_t(FromLowest<kWindowFrames>(b.increment, k));
    }
    Vector fromLowest[kRegisters];
    for (int r = 0; r < kRegisters; ++r) fromLowest[r] = Ops::Load(distances + 2 * Ops::kFrames * r);
    const Vector levelsLeft = Ops::Splat(LanePair(a.left, b.left));
    const Vector levelsRight = Ops::Splat(LanePair(a.right, b.right));
    const Vector nextFrame = Ops::Splat(0x01000100u);  // one byte further, in the high bytes
    const Vector fractionMask = Ops::Splat(LanePair(kPositionOne - 1, kPositionOne - 1));
    const uint32_t lowestA = a.increment < 0 ? uint32_t(a.increment) * (kWindowFrames - 1) : 0;
    const uint32_t lowestB = b.increment < 0 ? uint32_t(b.increment) * (kWindowFrames - 1) : 0;
    const uint32_t strideA = uint32_t(a.increment) * kWindowFrames, strideB = uint32_t(b.increment) * kWindowFrames;
    const __m128i shift = _mm_cvtsi32_si128(target.shift);
    int32_t done = 0;
    for (; done + kWindowFrames <= count; done += kWindowFrames, pa += strideA, pb += strideB) {
        const uint32_t lowA = pa + lowestA, lowB = pb + lowestB;
        const Vector windowA = Ops::Window(a.data + (lowA >> kFractionBits));
        const Vector windowB = Ops::Window(b.data + (lowB >> kFractionBits));
        const Vector fractions =
            Ops::Splat(LanePair(int32_t(lowA & (kPositionOne - 1)), int32_t(lowB & (kPositionOne - 1))));
        for (int r = 0; r < kRegisters; ++r) {
            // The positions from the window's first frame; their frame offsets, shifted to the high byte.
            const Vector at = Ops::Add16(fractions, fromLowest[r]);
            const Vector offsets = Ops::template ShiftRight16<kFractionBits - 8>(at);
            Vector x = Frames<Ops>(windowA, windowB, offsets);
            if constexpr (kInterpolate)
                x = Interpolated<Ops>(x, Frames<Ops>(windowA, windowB, Ops::Add16(offsets, nextFrame)),
                                      Ops::And(at, fractionMask));
            const Vector left = Ops::MultiplyAdd(x, levelsLeft);
            const Vector right = kStereo ? Ops::MultiplyAdd(x, levelsRight) : left;
            Deliver<Ops, kStereo, kRole>(target, done + r * Ops::kFrames, left, right, shift);
        }
    }
    return done;
}

// The frames the windows leave, one at a time, from frame on.
template <bool kStereo, bool kInterpolate, RunRole kRole>
void RenderRest(const RunVoice& a, uint32_t pa, const RunVoice& b, uint32_t pb, const RunTarget& target,
                int32_t frame, int32_t count) {
    for (int32_t k = frame; k < count; ++k, pa += uint32_t(a.increment), pb += uint32_t(b.increment)) {
        const uint32_t xa = uint32_t(FrameValue<kInterpolate>(a.data, pa));
        const uint32_t xb = uint32_t(FrameValue<kInterpolate>(b.data, pb));
        uint32_t left = (xa * uint32_t(a.left) + xb * uint32_t(b.left)) * 256u;
        uint32_t right = (xa * uint32_t(a.right) + xb * uint32_t(b.right)) * 256u;
        if constexpr (kRole == kAddRun || kRole == kLastRun) {
            left += uint32_t(target.left[k]);
            if constexpr (kStereo) right += uint32_t(target.right[k]);
        }
        if constexpr (kRole == kAddRun || kRole == kFirstRun) {
            target.left[k] = int32_t(left);
            if constexpr (kStereo) target.right[k] = int32_t(right);
        } else {
            const int16_t samples[2] = {Clip16(int32_t(left), target.shift), Clip16(int32_t(right), target.shift)};
            std::memcpy(target.frames + 4 * k, samples, sizeof samples);
        }
    }
}

// A run of two voices: in windows as large as the faster voice's step allows (Wide's registers for 16
// and 8 frames, Narrow's for 4), the rest frame by frame.
template <class Wide, class Narrow, bool kStereo, bool kInterpolate, RunRole kRole>
void PairRun(const RunVoice& a, const RunVoice& b, RunTarget target, int32_t count) {
    const uint32_t stepA = Magnitude(a.increment), stepB = Magnitude(b.increment);
    const uint64_t step = stepA > stepB ? stepA : stepB;
    // The farthest a window's last frame may lie from its lowest position, so that every byte read, the
    // next one too when interpolating, lies in the window.
    const uint64_t reach = (kInterpolate ? 14 : 15) * uint64_t(kPositionOne);
    uint32_t pa = a.position, pb = b.position;
    int32_t done = 0;
    if (15 * step <= reach)
        done = RenderWindows<Wide, kStereo, kInterpolate, kRole, 16>(a, b, target, count, pa, pb);
    else if (7 * step <= reach)
        done = RenderWindows<Wide, kStereo, kInterpolate, kRole, 8>(a, b, target, count, pa, pb);
    else if (3 * step <= reach)
        done = RenderWindows<Narrow, kStereo, kInterpolate, kRole, 4>(a, b, target, count, pa, pb);
    RenderRest<kStereo, kInterpolate, kRole>(a, pa, b, pb, target, done, count);
}

// A run of one voice: the pair loop, with a silent twin that reads the voice's own windows.
template <class Wide, class Narrow, bool kStereo, bool kInterpolate, RunRole kRole>
void Run(const RunVoice& voice, RunTarget target, int32_t count) {
    RunVoice twin = voice;
    twin.left = 0;
    twin.right = 0;
    PairRun<Wide, Narrow, kStereo, kInterpolate, kRole>(voice, twin, target, count);
}

template <class Wide, class Narrow, RunRole kRole, bool kStereo, bool kInterpolate>
constexpr void PutLoops(IntegerRuns& runs) {
    runs.run[kRole][kStereo][kInterpolate] = Run<Wide, Narrow, kStereo, kInterpolate, kRole>;
    runs.pairRun[kRole][kStereo][kInterpolate] = PairRun<Wide, Narrow, kStereo, kInterpolate, kRole>;
}

// The loops of a role: for stereo output, and for mono when they add (a mono pass is not folded).
template <class Wide, class Narrow, RunRole kRole>
constexpr void PutRole(IntegerRuns& runs) {
    if constexpr (kRole == kAddRun) {
        PutLoops<Wide, Narrow, kRole, false, false>(runs);
        PutLoops<Wide, Narrow, kRole, false, true>(runs);
    }
    PutLoops<Wide, Narrow, kRole, true, false>(runs);
    PutLoops<Wide, Narrow, kRole, true, true>(runs);
}

template <class Wide, class Narrow>
constexpr IntegerRuns VectorRuns() {
    IntegerRuns runs = {AccumulatorLayout::Planes, kMostVectorLevel, {}, {}};
    PutRole<Wide, Narrow, kAddRun>(runs);
    PutRole<Wide, Narrow, kFirstRun>(runs);
    PutRole<Wide, Narrow, kLastRun>(runs);
    PutRole<Wide, Narrow, kOnlyRun>(runs);
    return runs;
}

}  // namespace
