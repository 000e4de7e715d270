#include "drivers/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "drivers/interpolation_kernels.h"
#include "drivers/voice_walk.h"

namespace {

constexpr int32_t kFullAmplitude = 65536;  // amplification of a single voice
constexpr double kAmplificationExponent = 0.52;
constexpr int32_t kCentrePanning = 128;

// The sample's loop (SAMPLE_LOOP) comes in force, or looping ends when it has none.
void PutSampleLoopInForce(MixerVoice& v) {
    if (v.format & SAMPLE_LOOP) {
        v.loopOn = 1;
        v.pingPong = (v.format & SAMPLE_PINGPONG) ? 1 : 0;
        v.activeLoopBegin = v.loopBegin;
        v.activeLoopEnd = v.loopEnd;
    } else {
        v.loopOn = 0;
        v.pingPong = 0;
    }
}

}  // namespace

uint32_t FrequencyToIncrement(uint32_t frequency, uint32_t mixRate) {
    const uint32_t rate = static_cast<uint16_t>(mixRate);
    // A rate of 0 (no output format chosen yet) gives no step rather than a division by zero.
    if (rate == 0) return 0;
    return ((frequency / rate) << kFractionBits) + (((frequency % rate) << kFractionBits) / rate);
}

MixerDriver::MixerDriver(MixingPass pass)
    : mixChunk(pass == MixingPass::Plain ? &MixerDriver::MixChunkPlain : &MixerDriver::MixChunkFast) {
    for (int n = 1; n <= kMixerVoiceSlots; ++n)
        amplification[n - 1] = static_cast<int32_t>(std::pow(double(n), kAmplificationExponent) * kFullAmplitude);
}

void MixerDriver::SetSound(const Sound& soundIn) {
    sound = soundIn;
    sound.rampFrames = std::clamp(sound.rampFrames, 0, kMostRampFrames);
    sound.stereoSeparation = std::clamp(sound.stereoSeparation, 0, kMostStereoSeparation);
    integerMixing = sound.IntegerMixing();
    if (integerMixing) {
        sampleStore.SetForm(SampleForm::Bytes);
    } else {
        sampleStore.SetForm(sound.sixteenBitSamples ? SampleForm::WideFloats : SampleForm::Floats);
        PrepareInterpolationKernel(sound.interpolation);
    }
}

MixerVoice* MixerDriver::VoiceAt(int32_t voice) {
    if (voice < 0 || voice >= std::min<int32_t>(voiceCount, kMixerVoiceSlots)) return nullptr;
    return &state.voices[voice];
}

void MixerDriver::PlayStart() {
    if (voiceCount > kMixerVoiceSlots) voiceCount = kMixerVoiceSlots;
    // No voices would leave nothing to divide the amplification by; one voice is the nearest pool.
    if (voiceCount == 0) voiceCount = 1;
    for (int32_t v = 0; v < voiceCount; ++v) {
        MixerVoice& voice = state.voices[v];
        voice.allocated = 0;
        voice.startPending = 0;
        voice.active = 0;
        voice.volume = 0;
        voice.sampleHandle = 0;
    }
    int32_t amplitude = amplification[voiceCount - 1];
    outputShift = 0;
    while (amplitude > kFullAmplitude) {
        amplitude >>= 1;
        ++outputShift;
    }
    voiceAmplitude = amplitude / voiceCount;
    // What the integer passes' multiplier and shift make of a voice at full volume, as one gain.
    fullGain = float(std::ldexp(double(voiceAmplitude), outputShift - 8));
    for (MixerVoice& voice : state.fading) voice.active = 0;
    interpolate = (outputFormat & OUTPUT_INTERPOLATE) != 0 || sound.interpolation == Interpolation::Linear;
    chunkLimit = (outputFormat & OUTPUT_STEREO) ? kMixBufferSize / 2 : kMixBufferSize;
    state.samplesLeftInTick = 0;
    state.tickCarry = 0;
    state.framesMixed = 0;
}

int32_t MixerDriver::SampleLoad(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
                                uint16_t format) {
    return sampleStore.Load(stream, length, loopBegin, loopEnd, format);
}

void MixerDriver::SampleUnload(int32_t handle) { sampleStore.Unload(handle); }

uint8_t MixerDriver::GetBpm() { return state.bpm; }

void MixerDriver::SetBpm(uint8_t bpmIn) { state.bpm = bpmIn; }

int32_t MixerDriver::VoiceAlloc() {
    const int32_t pool = std::min<int32_t>(voiceCount, kMixerVoiceSlots);
    for (int32_t v = 0; v < pool; ++v) {
        if (!state.voices[v].allocated) {
            state.voices[v].allocated = 1;
            return v;
        }
    }
    return -1;
}

void MixerDriver::VoiceFree(int32_t voice) {
    if (MixerVoice* v = VoiceAt(voice)) v->allocated = 0;
}

void MixerDriver::VoiceSetVolume(int32_t voice, int32_t volume) {
    if (MixerVoice* v = VoiceAt(voice)) v->volume = static_cast<uint8_t>(volume & 0xFF);
}

void MixerDriver::VoiceSetPanning(int32_t voice, int32_t panning) {
    if (MixerVoice* v = VoiceAt(voice)) v->panning = static_cast<uint8_t>(panning & 0xFF);
}

void MixerDriver::VoiceSetFrequency(int32_t voice, uint32_t frequency) {
    if (MixerVoice* v = VoiceAt(voice)) v->frequency = frequency;
}

void MixerDriver::VoicePlay(int32_t voice, int32_t sampleHandle, uint32_t start, uint32_t length,
                            uint32_t loopBegin, uint32_t loopEnd, uint32_t sustainBegin, uint32_t sustainEnd,
                            uint16_t format) {
    MixerVoice* v = VoiceAt(voice);
    if (!v) return;
    // The sound it replaces fades out from here, before the new sample's values take its place.
    if (Ramping() && v->active) FadeOut(*v);
    // Frames past kMaxSampleFrames have no position; the loader never stores such samples, and a longer
    // length from elsewhere plays its first kMaxSampleFrames frames.
    length = std::min(length, kMaxSampleFrames);
    if (start >= length) return;
    if ((format & SAMPLE_LOOP) && loopEnd > length) loopEnd = length;
    if ((format & SAMPLE_SUSTAIN) && sustainEnd > length) sustainEnd = length;
    v->format = format;
    v->loopBegin = loopBegin;
    v->loopEnd = loopEnd;
    v->sustainBegin = sustainBegin;
    v->sustainEnd = sustainEnd;
    v->sampleHandle = sampleHandle;
    v->start = start;
    v->length = length;
    v->startPending = 1;
    v->keyOn = 0;
    VoiceKeyOn(voice);
}

void MixerDriver::VoiceStop(int32_t voice) {
    if (MixerVoice* v = VoiceAt(voice)) {
        if (Ramping() && v->active) FadeOut(*v);
        v->startPending = 0;
        v->active = 0;
    }
}

int MixerDriver::VoiceIsPlaying(int32_t voice) {
    const MixerVoice* v = VoiceAt(voice);
    return v ? v->active : 0;
}

void MixerDriver::VoiceKeyOn(int32_t voice) {
    MixerVoice* v = VoiceAt(voice);
    if (!v || v->keyOn) return;
    v->backwards = 0;
    if (v->format & SAMPLE_SUSTAIN) {
        v->loopOn = 1;
        v->pingPong = (v->format & SAMPLE_SUSTAIN_PINGPONG) ? 1 : 0;
        v->activeLoopBegin = v->sustainBegin;
        v->activeLoopEnd = v->sustainEnd;
    } else {
        PutSampleLoopInForce(*v);
    }
    v->keyOn = 1;
}

void MixerDriver::VoiceKeyOff(int32_t voice) {
    MixerVoice* v = VoiceAt(voice);
    if (!v || !v->keyOn) return;
    // Without a loop the voice goes on forwards; with one it keeps its direction.
    if (!(v->format & SAMPLE_LOOP)) v->backwards = 0;
    PutSampleLoopInForce(*v);
    v->keyOn = 0;
}

int32_t MixerDriver::BytesToFrames(int32_t bytes) const {
    if (outputFormat & OUTPUT_16BIT) bytes >>= 1;
    if (outputFormat & OUTPUT_STEREO) bytes >>= 1;
    return bytes;
}

int32_t MixerDriver::FramesToBytes(int32_t frames) const {
    if (outputFormat & OUTPUT_16BIT) frames *= 2;
    if (outputFormat & OUTPUT_STEREO) frames *= 2;
    return frames;
}

int32_t MixerDriver::FillSilence(void* buffer, int32_t byteCount) {
    if (byteCount > 0) std::memset(buffer, (outputFormat & OUTPUT_16BIT) ? 0 : 128, size_t(byteCount));
    return byteCount;
}

int32_t MixerDriver::MixBytes(void* buffer, int32_t byteCount) noexcept {
    const int32_t frames = std::max(0, BytesToFrames(byteCount));
    MixFrames(MixTarget{static_cast<uint8_t*>(buffer), nullptr}, frames);
    return FramesToBytes(frames);
}

void MixerDriver::MixFloats(float* out, int32_t frames) noexcept {
    MixFrames(MixTarget{nullptr, out}, std::max(0, frames));
}

int32_t ReferenceTickFrames(uint8_t bpm) {
    const uint32_t tempo = bpm != 0 ? bpm : kSlowestBpm;
    return int32_t((uint32_t(kTickReferenceRate) * 125u) / (tempo * 50u));
}

int32_t TickFrames(uint8_t bpm, int32_t mixRate, uint32_t& carry) {
    // Ticks of no frames without end would call TickCallback forever without rendering.
    if (mixRate <= 0) return 1;
    const uint64_t scaled = carry + uint64_t(ReferenceTickFrames(bpm)) * uint64_t(mixRate);
    carry = uint32_t(scaled % kTickReferenceRate);
    return int32_t(scaled / kTickReferenceRate);
}

uint64_t FrameAtRate(uint64_t referenceFrame, int32_t mixRate) {
    const uint64_t rate = uint64_t(std::max(mixRate, 0));
    const uint64_t whole = referenceFrame / kTickReferenceRate, part = referenceFrame % kTickReferenceRate;
    if (rate != 0 && whole > (UINT64_MAX - rate) / rate) return UINT64_MAX;
    return whole * rate + part * rate / kTickReferenceRate;
}

int32_t MixerDriver::TickLength() { return TickFrames(state.bpm, mixRate, state.tickCarry); }

void MixerDriver::SkipFrames(uint64_t frames) noexcept {
    // In pieces of what one call can count; each ends where the next begins.
    while (frames > 0) {
        const int32_t n = int32_t(std::min<uint64_t>(frames, INT32_MAX));
        MixFrames(MixTarget{}, n);
        frames -= uint64_t(n);
    }
}

void MixerDriver::StartPendingTick() noexcept {
    if (state.samplesLeftInTick <= 0) BeginTick();
}

void MixerDriver::BeginTick() noexcept {
    if (TickCallback)
        TickCallback();
    else if (tickListener)
        tickListener->OnTick();
    state.samplesLeftInTick = TickLength();
    const int32_t pool = std::min<int32_t>(voiceCount, kMixerVoiceSlots);
    for (int32_t v = 0; v < pool; ++v) PrepareVoice(state.voices[v]);
}

void MixerDriver::MixFrames(MixTarget target, int32_t frames) noexcept {
    // Before PlayStart no chunk limit is chosen yet; half the accumulators suit either output.
    const int32_t limit = chunkLimit > 0 ? chunkLimit : kMixBufferSize / 2;
    const int32_t channels = (outputFormat & OUTPUT_STEREO) ? 2 : 1;
    while (frames > 0) {
        if (state.samplesLeftInTick <= 0) BeginTick();
        const int32_t n = std::min({state.samplesLeftInTick, frames, limit});
        if (target.bytes != nullptr || target.floats != nullptr) {
            MixChunk(target, n);
            if (target.bytes != nullptr) target.bytes += FramesToBytes(n);
            if (target.floats != nullptr) target.floats += n * channels;
        } else {
            SkipChunk(n);
        }
        state.framesMixed += uint64_t(n);
        state.samplesLeftInTick -= n;
        frames -= n;
    }
}

void MixerDriver::PrepareVoice(MixerVoice& voice) noexcept {
    bool starting = false;
    if (voice.startPending) {
        voice.position = int32_t(voice.start) * kPositionOne;  // start < length <= kMaxSampleFrames
        voice.active = 1;
        voice.startPending = 0;
        voice.wrapped = 0;
        starting = true;
    }
    if (voice.frequency == 0) {
        if (Ramping() && voice.active && !starting) FadeOut(voice);
        voice.active = 0;
    }
    if (!voice.active) return;
    // The passes bound the step further by the sample's length; here it only has to fit.
    const uint32_t step = std::min<uint32_t>(FrequencyToIncrement(voice.frequency, uint32_t(mixRate)),
                                             std::numeric_limits<int32_t>::max());
    voice.increment = voice.backwards ? -int32_t(step) : int32_t(step);
    const int32_t v = voice.volume;
    const int32_t p = voice.panning;
    const int32_t a = voiceAmplitude;
    if (outputFormat & OUTPUT_STEREO) {
        const int32_t leftFactor = p < kCentrePanning ? 128 : 255 - p;
        const int32_t rightFactor = p < kCentrePanning ? p : 128;
        voice.leftVolume = ((v * leftFactor) / 128) * a / 255;
        voice.rightVolume = ((v * rightFactor) / 128) * a / 255;
    } else {
        voice.leftVolume = a * v / 255;
    }
    if (!integerMixing) PrepareGains(voice, starting);
}

void MixerDriver::PrepareGains(MixerVoice& voice, bool starting) noexcept {
    if (starting) {
        voice.leftGain.Set(0);
        voice.rightGain.Set(0);
    }
    const float level = fullGain * float(voice.volume) / 255;
    float left = level, right = level;
    if (outputFormat & OUTPUT_STEREO) {
        // The plain pans: the near side full, the far one (255 - p) / 128 or p / 128 of it; the
        // separation scales the difference between the sides, 0 leaving both full.
        const int32_t p = voice.panning;
        const float leftPan = float(p < kCentrePanning ? 128 : 255 - p) / 128;
        const float rightPan = float(p < kCentrePanning ? p : 128) / 128;
        const float spread =
            std::clamp((rightPan - leftPan) * float(sound.stereoSeparation) / kPlainStereoSeparation, -1.0f, 1.0f);
        left *= spread > 0 ? 1 - spread : 1;
        right *= spread < 0 ? 1 + spread : 1;
    }
    voice.leftGain.MoveTo(left, sound.rampFrames);
    voice.rightGain.MoveTo(right, sound.rampFrames);
}

void MixerDriver::FadeOut(const MixerVoice& voice) noexcept {
    if (voice.leftGain.Silent() && voice.rightGain.Silent()) return;
    MixerVoice* slot = &state.fading[0];
    for (MixerVoice& fading : state.fading) {
        if (!fading.active) {
            slot = &fading;
            break;
        }
        if (fading.leftGain.FramesLeft() < slot->leftGain.FramesLeft()) slot = &fading;
    }
    *slot = voice;
    slot->active = 1;
    slot->startPending = 0;
    slot->leftGain.MoveTo(0, sound.rampFrames);
    slot->rightGain.MoveTo(0, sound.rampFrames);
}

void MixerDriver::MixChunk(MixTarget target, int32_t frames) noexcept {
    if (!integerMixing) return MixChunkFloat(target, frames);
    uint8_t* out = target.bytes != nullptr ? target.bytes : chunkBytes;
    (this->*mixChunk)(out, frames);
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

void MixerDriver::SkipChunk(int32_t frames) noexcept {
    const int32_t pool = std::min<int32_t>(voiceCount, kMixerVoiceSlots);
    for (int32_t v = 0; v < pool; ++v) {
        MixerVoice& voice = state.voices[v];
        if (!voice.active) continue;
        if (integerMixing)
            VoiceWalk(voice, sampleStore, sampleStore.Data(voice.sampleHandle) != nullptr, frames).Skip();
        else
            MixFloatVoice(voice, frames, false);
    }
    if (!integerMixing) MixFadingVoices(frames, false);
}
