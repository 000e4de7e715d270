#include "drivers/integer_pass.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "drivers/driver.h"
#include "drivers/integer_runs.h"
#include "drivers/sample_store.h"
#include "drivers/voice_walk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t kCentrePanning = 128;

// The vector instructions of this processor, asked once.
struct ProcessorFeatures {
    bool ssse3 = false;
    bool avx2 = false;
};

const ProcessorFeatures& Processor() {
    static const ProcessorFeatures features = [] {
        ProcessorFeatures found;
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
        __builtin_cpu_init();
        found.ssse3 = __builtin_cpu_supports("ssse3");
        found.avx2 = __builtin_cpu_supports("avx2");
#endif
        return found;
    }();
    return features;
}

// The loops of a choice, or null where this processor or this build lacks them (and for the plain loop,
// which is the pass's own).
const IntegerRuns* RunsOf(IntegerLoop loop) {
    switch (loop) {
    case IntegerLoop::Fast:
        if (const IntegerRuns* runs = RunsOf(IntegerLoop::Avx2)) return runs;
        if (const IntegerRuns* runs = RunsOf(IntegerLoop::Ssse3)) return runs;
        return &ScalarRuns();
    case IntegerLoop::Scalar:
        return &ScalarRuns();
    case IntegerLoop::Ssse3:
        return Processor().ssse3 ? Ssse3Runs() : nullptr;
    case IntegerLoop::Avx2:
        return Processor().avx2 ? Avx2Runs() : nullptr;
    case IntegerLoop::Plain:
        break;
    }
    return nullptr;
}

// The low half of a packed pair is the left total as it stands; the high half lacks the one that a
// negative left total borrowed from it.
void UnpackStereo(int32_t* accumulators, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j, accumulators += 2)
        accumulators[1] = int32_t(uint32_t(accumulators[1]) + (uint32_t(accumulators[0]) >> 31));
}

// The loops of one pass for its output, and where their frames go: the accumulators, and the output's
// bytes, to which the totals are shifted by shift.
class PassKind {
public:
    PassKind(const IntegerRuns& runs, uint16_t outputFormat, bool interpolate, int32_t* accumulatorsIn, uint8_t* outIn,
             int32_t shiftIn)
        : stereo((outputFormat & OUTPUT_STEREO) != 0), planes(stereo && runs.layout == AccumulatorLayout::Planes),
          sixteenBits((outputFormat & OUTPUT_16BIT) != 0),
          folds(planes && sixteenBits && runs.pairRun[kFirstRun][1][interpolate] != nullptr),
          accumulators(accumulatorsIn), out(outIn), shift(shiftIn) {
        for (int role = 0; role < kRunRoles; ++role) {
            run[role] = runs.run[folds ? role : kAddRun][stereo][interpolate];
            pairRun[role] = runs.pairRun[folds ? role : kAddRun][stereo][interpolate];
        }
    }

    // Where a frame of the pass goes.
    RunTarget At(int32_t frame) const {
        if (planes) return {accumulators + frame, accumulators + kRightPlane + frame, out + 4 * frame, shift};
        return {accumulators + (stereo ? 2 * frame : frame), nullptr};
    }

    // Zeroes the accumulators of frames from up to to.
    void Clear(int32_t from, int32_t to) const {
        const size_t bytes = sizeof(int32_t) * size_t(to - from);
        if (planes) {
            std::memset(accumulators + from, 0, bytes);
            std::memset(accumulators + kRightPlane + from, 0, bytes);
        } else {
            std::memset(accumulators + (stereo ? 2 * from : from), 0, stereo ? 2 * bytes : bytes);
        }
    }

    // Clips the totals of frames from up to to to the output.
    void Clip(int32_t from, int32_t to) const {
        const int32_t frames = to - from;
        const int32_t channels = stereo ? 2 : 1;
        int32_t* totals = accumulators + (planes ? from : channels * from);
        uint8_t* bytes = out + (sixteenBits ? 2 : 1) * channels * from;
        if (planes && sixteenBits) {
            ClipPlanesTo16(totals, totals + kRightPlane, bytes, frames, shift);
        } else if (planes) {
            ClipPlanesTo8(totals, totals + kRightPlane, bytes, frames, shift + 8);
        } else if (stereo && sixteenBits) {
            ClipStereoTo16(totals, bytes, frames, shift);
        } else {
            if (stereo) UnpackStereo(totals, frames);
            if (sixteenBits)
                ClipTo16(totals, bytes, channels * frames, shift);
            else
                ClipTo8(totals, bytes, channels * frames, shift + 8);
        }
    }

    const bool stereo;
    const bool planes;
    const bool sixteenBits;
    // The loops fold the clear and the clip into the first and the last runs over the frames.
    const bool folds;
    IntegerRuns::Run run[kRunRoles];
    IntegerRuns::PairRun pairRun[kRunRoles];

private:
    int32_t* accumulators;
    uint8_t* out;
    int32_t shift;
};

// A voice as the integer passes render it: its walk, its bytes and this tick's levels.
class IntegerVoice {
public:
    IntegerVoice(MixerVoice& voice, IntegerVoiceLevels levelsIn, const SampleStore& store, int32_t frames)
        : walk(voice, store, kPlayerPositions, store.Data(voice.sampleHandle) != nullptr, frames),
          data(store.Data(voice.sampleHandle)), position(voice.position), increment(voice.increment), levels(levelsIn) {}

    // In the player's positions, which the walk keeps below 2^31, and so their steps.
    RunVoice Source() const {
        return RunVoice{data, uint32_t(position), int32_t(increment), levels.left, levels.right};
    }

    VoiceWalk walk;

private:
    const int8_t* data;
    const int64_t& position;   // the voice's, as the walk moves it
    const int64_t& increment;  // likewise, turned by ping-pong loops
    IntegerVoiceLevels levels;
};

// Puts the voices in the order of their steps, slowest first, so that the two of a pair read windows
// of one size (a few voices: by insertion).
void OrderBySteps(int32_t* slots, int32_t count, const MixerVoice* voices) {
    const auto step = [&](int32_t slot) { return std::llabs(int64_t(voices[slot].increment)); };
    for (int32_t i = 1; i < count; ++i) {
        const int32_t slot = slots[i];
        int32_t j = i;
        for (; j > 0 && step(slots[j - 1]) > step(slot); --j) slots[j] = slots[j - 1];
        slots[j] = slot;
    }
}

// Renders what is left of a voice's pass on its own, in the role's way; the frames it has done.
int32_t RenderAlone(IntegerVoice& voice, const PassKind& kind, RunRole role = kAddRun) {
    VoiceWalk& walk = voice.walk;
    while (walk.runLeft > 0 || walk.NextRun()) {
        kind.run[role](voice.Source(), kind.At(walk.done), walk.runLeft);
        walk.Advance(walk.runLeft);
    }
    return walk.done;
}

// Renders two voices together while both play, in the role's way, each step as far as the shorter of
// their runs; the frames they have done together.
int32_t RenderTogether(IntegerVoice& a, IntegerVoice& b, const PassKind& kind, RunRole role) {
    VoiceWalk &first = a.walk, &second = b.walk;
    bool bothPlay = first.NextRun() && second.NextRun();
    while (bothPlay) {
        const int32_t steps = std::min(first.runLeft, second.runLeft);
        kind.pairRun[role](a.Source(), b.Source(), kind.At(first.done), steps);
        first.Advance(steps);
        second.Advance(steps);
        bothPlay = (first.runLeft > 0 || first.NextRun()) && (second.runLeft > 0 || second.NextRun());
    }
    return first.done;
}

// Renders a voice, or two, in the role's way while all of them play, then what is left of each. The
// frames after those done together have their accumulators cleared first if the role writes them, and
// are clipped last if it clips.
void RenderGroup(IntegerVoice& a, IntegerVoice* b, const PassKind& kind, RunRole role, int32_t frames) {
    const int32_t together = b != nullptr ? RenderTogether(a, *b, kind, role) : RenderAlone(a, kind, role);
    if (role == kFirstRun || role == kOnlyRun) kind.Clear(together, frames);
    RenderAlone(a, kind);
    if (b != nullptr) RenderAlone(*b, kind);
    if (role == kLastRun || role == kOnlyRun) kind.Clip(together, frames);
}

}  // namespace

bool IntegerLoopAvailable(IntegerLoop loop) { return loop == IntegerLoop::Plain || RunsOf(loop) != nullptr; }

IntegerPass::IntegerPass(const SampleStore& storeIn, IntegerLoop loop)
    : store(storeIn), renderLoop(loop == IntegerLoop::Plain ? &IntegerPass::RenderPlain : &IntegerPass::RenderFast),
      chosenRuns(loop == IntegerLoop::Plain ? nullptr : RunsOf(loop)) {
    if (loop != IntegerLoop::Plain && chosenRuns == nullptr) chosenRuns = &ScalarRuns();
}

void IntegerPass::Start(uint16_t outputFormatIn, OutputLevels levelsIn) {
    outputFormat = outputFormatIn;
    levels = levelsIn;
    interpolate = (outputFormat & OUTPUT_INTERPOLATE) != 0;
    // A voice's levels are at most the pool's amplitude; above what the chosen loops multiply exactly
    // (a pool of one voice), the scalar loops take the play.
    runs = chosenRuns;
    if (runs != nullptr && levels.voiceAmplitude > runs->mostLevel) runs = &ScalarRuns();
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
        if (voices[v].active) VoiceWalk(voices[v], store, kPlayerPositions, store.Data(voices[v].sampleHandle) != nullptr, frames).Skip();
}

// The fast loop: the sounding voices two at a time in the order of their steps, so that a pair's
// windows suit both; each pair run by run as far as the shorter run. Integer work only.
void IntegerPass::RenderFast(MixerVoice* voices, int32_t pool, uint8_t* buffer, int32_t frames) noexcept {
    const PassKind kind(*runs, outputFormat, interpolate, accumulators, buffer, 16 - levels.outputShift);
    int32_t sounding[kMixerVoiceSlots];
    int32_t count = 0;
    for (int32_t v = 0; v < pool; ++v) {
        if (!voices[v].active) continue;
        // Judged by this tick's levels, so that a volume set between boundaries waits for the next one.
        const IntegerVoiceLevels& voiceLevels = state.voices[v];
        if (Muted(voices[v]) || (voiceLevels.left == 0 && (!kind.stereo || voiceLevels.right == 0)))
            VoiceWalk(voices[v], store, kPlayerPositions, store.Data(voices[v].sampleHandle) != nullptr, frames).Skip();
        else
            sounding[count++] = v;
    }
    OrderBySteps(sounding, count, voices);
    // Pairs, and the voice left over alone; the first of them clears and the last clips where the loops
    // fold those into them.
    const int32_t groups = (count + 1) / 2;
    const bool folded = kind.folds && groups > 0;
    if (!folded) kind.Clear(0, frames);
    for (int32_t g = 0; g < groups; ++g) {
        RunRole role = kAddRun;
        if (folded) role = groups == 1 ? kOnlyRun : g == 0 ? kFirstRun : g == groups - 1 ? kLastRun : kAddRun;
        const int32_t i = 2 * g;
        IntegerVoice a(voices[sounding[i]], state.voices[sounding[i]], store, frames);
        if (i + 1 < count) {
            IntegerVoice b(voices[sounding[i + 1]], state.voices[sounding[i + 1]], store, frames);
            RenderGroup(a, &b, kind, role, frames);
        } else {
            RenderGroup(a, nullptr, kind, role, frames);
        }
    }
    if (!folded) kind.Clip(0, frames);
}

namespace {

uint8_t Clip8(int32_t total, int32_t shift) { return uint8_t(std::clamp(total >> shift, -128, 127) + 128); }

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
    for (int32_t j = 0; j < count; ++j) out[j] = Clip8(accumulators[j], shift);
}

void ClipPlanesTo16(const int32_t* left, const int32_t* right, uint8_t* out, int32_t frames, int32_t shift) {
    int32_t j = 0;
#if defined(__SSE2__)
    // Four frames a step: both sides shifted, interleaved, and clamped by the saturating pack.
    const __m128i shiftCount = _mm_cvtsi32_si128(shift);
    for (; j + 4 <= frames; j += 4) {
        const __m128i l = _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(left + j)), shiftCount);
        const __m128i r = _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(right + j)), shiftCount);
        const __m128i samples = _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j), samples);
    }
#endif
    for (; j < frames; ++j) {
        Store16(out + 4 * j, Clip16(left[j], shift));
        Store16(out + 4 * j + 2, Clip16(right[j], shift));
    }
}

void ClipPlanesTo8(const int32_t* left, const int32_t* right, uint8_t* out, int32_t frames, int32_t shift) {
    for (int32_t j = 0; j < frames; ++j) {
        out[2 * j] = Clip8(left[j], shift);
        out[2 * j + 1] = Clip8(right[j], shift);
    }
}
