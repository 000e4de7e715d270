/*
 * Schedules a song's ticks and its pool of voices, and leaves the mixing itself to an integer or a
 * floating-point pass. The song code sets voices through the Voice methods, which record what is
 * wanted; BeginTick then runs the song's tick, works out the tick's length and turns those wishes
 * into positions and steps. MixFrames cuts a request into chunks that never cross a tick boundary
 * and hands each to the chosen pass, to be rendered or only walked. SetSound chooses the pass and
 * PlayStart starts it, in that order, before frames are asked for.
 */
#include "drivers/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "drivers/output_format.h"

namespace {

constexpr int32_t kFullAmplitude = 65536;  // amplification of a single voice
// Slightly more than a square root: twice the voices raise the amplification by about 1.43, not 2.
constexpr double kAmplificationExponent = 0.52;
// The tracker's mixing volume at which it mixes as loud as the player (a header's usual 48), and its
// largest.
constexpr int32_t kPlayerMixingVolume = 48;
constexpr int32_t kMostMixingVolume = 128;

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

// Splitting off the whole frames keeps the shift of the remainder within 32 bits, since the rate
// is below 65536. The result is rounded down: 33075 Hz at a rate of 22050 gives 2048 + 1024 =
// 3072, a frame and a half.
uint32_t FrequencyToIncrement(uint32_t frequency, uint32_t mixRate) {
    const uint32_t rate = static_cast<uint16_t>(mixRate);
    // A rate of 0 (no output format chosen yet) gives no step rather than a division by zero.
    if (rate == 0) return 0;
    return ((frequency / rate) << kFractionBits) + (((frequency % rate) << kFractionBits) / rate);
}

// The same ratio with 32 fraction bits; any 32-bit frequency survives the shift in 64 bits, so no
// split is needed.
uint64_t FrequencyToFineIncrement(uint32_t frequency, uint32_t mixRate) {
    const uint64_t rate = static_cast<uint16_t>(mixRate);
    if (rate == 0) return 0;
    return (uint64_t(frequency) << 32) / rate;
}

int32_t Amplification(int32_t voices) {
    return static_cast<int32_t>(std::pow(double(voices), kAmplificationExponent) * kFullAmplitude);
}

// Halves the pool's amplification until it is at most kFullAmplitude, counting the halvings in
// outputShift so that the pass can make up for them after summing. Four voices: about 134756
// becomes 67378, then 33689 with a shift of 2, and each voice gets 33689 / 4 = 8422. The count
// must be at least 1, which PlayStart sees to for the pool.
OutputLevels LevelsFor(int32_t voiceCount) {
    int32_t amplitude = Amplification(voiceCount);
    OutputLevels levels{0, 0, 1.0f};
    while (amplitude > kFullAmplitude) {
        amplitude >>= 1;
        ++levels.outputShift;
    }
    levels.voiceAmplitude = amplitude / voiceCount;
    return levels;
}

MixerDriver::MixerDriver(IntegerLoop loop) : integerPass(sampleStore, loop), floatPass(sampleStore) {}

// Both passes read the one sample store, so its form has to change together with the pass: the
// integer loops take bytes, the other pass floats. Nothing here gives the new pass its output
// format and levels; PlayStart does.
void MixerDriver::SetSound(const Sound& soundIn) {
    Sound sound = soundIn;
    sound.rampFrames = std::clamp(sound.rampFrames, 0, kMostRampFrames);
    sound.stereoSeparation = std::clamp(sound.stereoSeparation, 0, kMostStereoSeparation);
    if (sound.IntegerMixing()) {
        sampleStore.SetForm(SampleForm::Bytes);
        pass = &integerPass;
    } else {
        sampleStore.SetForm(sound.sixteenBitSamples ? SampleForm::WideFloats : SampleForm::Floats);
        floatPass.SetSound(sound);
        pass = &floatPass;
    }
}

// The integer pass interpolates without kernel tables, so only the floating-point pass has
// something to build ahead.
void MixerDriver::PrepareWholeSound() {
    if (pass == &floatPass) floatPass.PrepareEveryKernel();
}

int32_t MixerDriver::Pool() const { return std::min<int32_t>(voiceCount, kMixerVoiceSlots); }

// Null for an index outside the pool, so the setters quietly ignore such a voice, the -1 of a
// failed VoiceAlloc included.
MixerVoice* MixerDriver::VoiceAt(int32_t voice) {
    if (voice < 0 || voice >= std::min<int32_t>(voiceCount, kMixerVoiceSlots)) return nullptr;
    return &playback.voices[voice];
}

void MixerDriver::PlayStart() {
    if (voiceCount > kMixerVoiceSlots) voiceCount = kMixerVoiceSlots;
    // No voices would leave nothing to divide the amplification by; one voice is the nearest pool.
    if (voiceCount == 0) voiceCount = 1;
    for (int32_t v = 0; v < voiceCount; ++v) {
        MixerVoice& voice = playback.voices[v];
        voice.allocated = 0;
        voice.startPending = 0;
        voice.active = 0;
        voice.volume = 0;
        voice.sampleHandle = 0;
        voice.channel = kNoChannel;
        voice.surround = 0;
        // No voice gets as far as the step comparison with a frequency of 0, so this makes
        // PrepareVoice work out a fresh step, as the rate or the pass may differ from the last
        // play's.
        voice.stepFrequency = 0;
        voice.filter.on = 0;
    }
    // A negative mixing volume means none was set: the amplification then follows the pool's size.
    // Otherwise it is that of a fixed voice count, and the volume becomes a gain: 48 gives 1.0,
    // 128 about 2.67.
    if (mixingVolume < 0) {
        levels = LevelsFor(voiceCount);
    } else {
        levels = LevelsFor(kOutputVoiceCount);
        levels.mixingGain = float(mixingVolume) / float(kPlayerMixingVolume);
    }
    // The mutes outlive a play but the pass forgets its own state in Start, so they are handed
    // over after it, settled at once.
    pass->Start(outputFormat, levels);
    pass->SetMutes(mutedChannels, true);
    chunkLimit = (outputFormat & OUTPUT_STEREO) ? kMixBufferSize / 2 : kMixBufferSize;
    playback.samplesLeftInTick = 0;
    playback.tickCarry = 0;
    playback.framesMixed = 0;
}

int32_t MixerDriver::SampleLoad(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
                                uint16_t format) {
    return sampleStore.Load(stream, length, loopBegin, loopEnd, format);
}

void MixerDriver::SampleUnload(int32_t handle) { sampleStore.Unload(handle); }

uint8_t MixerDriver::GetBpm() { return playback.bpm; }

void MixerDriver::SetBpm(uint8_t bpmIn) { playback.bpm = bpmIn; }

int32_t MixerDriver::VoiceAlloc() {
    const int32_t pool = std::min<int32_t>(voiceCount, kMixerVoiceSlots);
    for (int32_t v = 0; v < pool; ++v) {
        if (!playback.voices[v].allocated) {
            playback.voices[v].allocated = 1;
            return v;
        }
    }
    return -1;
}

// Only gives the slot back to VoiceAlloc; a sound still playing in it goes on until it ends, is
// stopped or is replaced.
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

// Only queues the sample: startPending makes PrepareVoice set the position and activate the voice
// at the next tick boundary.
void MixerDriver::VoicePlay(int32_t voice, int32_t sampleHandle, uint32_t start, uint32_t length,
                            uint32_t loopBegin, uint32_t loopEnd, uint32_t sustainBegin, uint32_t sustainEnd,
                            uint16_t format) {
    MixerVoice* v = VoiceAt(voice);
    if (!v) return;
    // The sound it replaces fades out from here, before the new sample's values take its place.
    if (v->active) pass->VoiceEnds(voice, *v);
    // Frames past kMaxSampleFrames have no position; the loader never stores such samples, and a longer
    // length from elsewhere plays its first kMaxSampleFrames frames.
    length = std::min(length, kMaxSampleFrames);
    if (start >= length) return;
    // Loop ends past the sample are pulled back to its length, so that a wrap happens before the
    // stored frames run out.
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
    // VoiceKeyOn returns early for a key that is already on, so the flag is cleared for it to
    // choose the new sample's loop.
    v->keyOn = 0;
    ClearFilterHistory(v->filter);
    VoiceKeyOn(voice);
}

void MixerDriver::VoiceStop(int32_t voice) {
    if (MixerVoice* v = VoiceAt(voice)) {
        // The pass is told while the voice still holds its sounding state; clearing startPending
        // also cancels a sample still waiting for its tick.
        if (v->active) pass->VoiceEnds(voice, *v);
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
    // The sustain loop goes before the sample's own loop for as long as the key is held;
    // VoiceKeyOff swaps to the latter without moving the position.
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

void MixerDriver::VoiceSetChannel(int32_t voice, int32_t channel) {
    if (MixerVoice* v = VoiceAt(voice))
        v->channel = channel >= 0 && channel < kPatternChannels ? uint8_t(channel) : kNoChannel;
}

void MixerDriver::VoiceSetSurround(int32_t voice, bool surround) {
    if (MixerVoice* v = VoiceAt(voice)) v->surround = surround ? 1 : 0;
}

void MixerDriver::VoiceSetFilter(int32_t voice, int32_t cutoff, int32_t resonance) {
    if (MixerVoice* v = VoiceAt(voice)) SetVoiceFilter(v->filter, cutoff, resonance, mixRate);
}

// PlayStart turns this into a gain, so a volume set during a play waits for the next one.
void MixerDriver::SetMixingVolume(uint8_t volume) { mixingVolume = std::min<int32_t>(volume, kMostMixingVolume); }

void MixerDriver::MuteChannel(int32_t ch, bool muted) {
    if (ch < 0 || ch >= kPatternChannels) return;
    const uint64_t bit = uint64_t(1) << ch;
    mutedChannels = muted ? (mutedChannels | bit) : (mutedChannels & ~bit);
    // Before the first frame nothing sounds yet that could fade.
    pass->SetMutes(mutedChannels, playback.framesMixed == 0);
}

void MixerDriver::SettleMutes() { pass->SetMutes(mutedChannels, true); }

// Rounds down to whole frames: 7 bytes of 16-bit stereo hold 3 samples, hence 1 frame, and
// MixBytes then reports 4 bytes written.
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
    // 8-bit output is unsigned, with its middle at 128; 16-bit output is signed, with its middle
    // at 0.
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

// A tick lasts 2.5 / bpm seconds, so 125 bpm gives a fiftieth of the reference rate, rounded down.
// A bpm of 0 counts as kSlowestBpm, which also avoids dividing by zero.
int32_t ReferenceTickFrames(uint8_t bpm) {
    const uint32_t tempo = bpm != 0 ? bpm : kSlowestBpm;
    return int32_t((uint32_t(kTickReferenceRate) * 125u) / (tempo * 50u));
}

int32_t TickFrames(uint8_t bpm, int32_t mixRate, uint32_t& carry) {
    // Ticks of no frames without end would call TickCallback forever without rendering.
    if (mixRate <= 0) return 1;
    // The remainder of the division goes into the next tick through carry, so rounding never adds
    // up over a song. At the reference rate itself the tick keeps its reference length and carry
    // stays as it was.
    const uint64_t scaled = carry + uint64_t(ReferenceTickFrames(bpm)) * uint64_t(mixRate);
    carry = uint32_t(scaled % kTickReferenceRate);
    return int32_t(scaled / kTickReferenceRate);
}

// Rounds down the same product that TickFrames accumulates, so ticks counted from a carry of 0 at
// a constant rate end exactly on these frames. Whole seconds and the rest are scaled apart to keep
// the products within 64 bits; a result too large for that becomes UINT64_MAX.
uint64_t FrameAtRate(uint64_t referenceFrame, int32_t mixRate) {
    const uint64_t rate = uint64_t(std::max(mixRate, 0));
    const uint64_t whole = referenceFrame / kTickReferenceRate, part = referenceFrame % kTickReferenceRate;
    if (rate != 0 && whole > (UINT64_MAX - rate) / rate) return UINT64_MAX;
    return whole * rate + part * rate / kTickReferenceRate;
}

void MixerDriver::SkipFrames(uint64_t frames) noexcept {
    // In pieces of what one call can count; each ends where the next begins.
    while (frames > 0) {
        const int32_t n = int32_t(std::min<uint64_t>(frames, INT32_MAX));
        // An empty target makes MixFrames skip instead of render, yet the ticks and their
        // callbacks run as usual.
        MixFrames(MixTarget{}, n);
        frames -= uint64_t(n);
    }
}

void MixerDriver::StartPendingTick() noexcept {
    // Runs the tick due at the next frame ahead of time; MixFrames then finds frames left in it
    // and does not run it again.
    if (playback.samplesLeftInTick <= 0) BeginTick();
}

void MixerDriver::BeginTick() noexcept {
    // The song's tick comes first, because it may change the tempo and the voices: the length and
    // the steps worked out below must already follow those changes. A TickCallback takes the place
    // of the listener.
    if (TickCallback)
        TickCallback();
    else if (tickListener)
        tickListener->OnTick();
    playback.samplesLeftInTick = TickFrames(playback.bpm, mixRate, playback.tickCarry);
    for (int32_t v = 0, pool = Pool(); v < pool; ++v) PrepareVoice(v);
}

void MixerDriver::MixFrames(MixTarget target, int32_t frames) noexcept {
    // Before PlayStart no chunk limit is chosen yet; half the accumulators suit either output.
    const int32_t limit = chunkLimit > 0 ? chunkLimit : kMixBufferSize / 2;
    const int32_t channels = (outputFormat & OUTPUT_STEREO) ? 2 : 1;
    while (frames > 0) {
        if (playback.samplesLeftInTick <= 0) BeginTick();
        // The smallest of the three limits ends the chunk. With 300 frames left in the tick, 1000
        // asked for, a limit of 512 and a next tick of 882, the chunks are 300, 512 and 188, and
        // 182 frames of that tick remain for the next call.
        const int32_t n = std::min({playback.samplesLeftInTick, frames, limit});
        if (target.bytes != nullptr || target.floats != nullptr) {
            pass->Render(playback.voices, Pool(), target, n);
            if (target.bytes != nullptr) target.bytes += FramesToBytes(n);
            if (target.floats != nullptr) target.floats += n * channels;
        } else {
            pass->Skip(playback.voices, Pool(), n);
        }
        playback.framesMixed += uint64_t(n);
        playback.samplesLeftInTick -= n;
        frames -= n;
    }
}

void MixerDriver::PrepareVoice(int32_t slot) noexcept {
    MixerVoice& voice = playback.voices[slot];
    bool starting = false;
    if (voice.startPending) {
        voice.position = int64_t(voice.start) << pass->Positions().fractionBits;  // start < length <= kMaxSampleFrames
        voice.active = 1;
        voice.startPending = 0;
        voice.wrapped = 0;
        starting = true;
    }
    if (voice.frequency == 0) {
        // A voice that is only just starting has given no output yet, so there is nothing to fade
        // out.
        if (voice.active && !starting) pass->VoiceEnds(slot, voice);
        voice.active = 0;
    }
    if (!voice.active) return;
    // The step is kept with the frequency it was made from, which spares the division on ticks
    // that leave the pitch alone.
    if (voice.frequency != voice.stepFrequency) {
        voice.step = pass->Step(voice.frequency, mixRate);
        voice.stepFrequency = voice.frequency;
    }
    // The step itself carries no direction; taking the sign from backwards each tick also picks up
    // a turn made by a key going on or off.
    voice.increment = voice.backwards ? -voice.step : voice.step;
    // Once a tick, at a frame that no split of the passes moves.
    if (Filtered(voice.filter)) FlushFilterHistory(voice.filter);
    pass->PrepareVoice(slot, voice, starting);
}

// Counts active voices even if they are muted or at volume 0; one waiting for its first tick is
// not counted yet.
int32_t MixerDriver::SoundingVoices() const {
    int32_t sounding = 0;
    for (int32_t v = 0, pool = Pool(); v < pool; ++v) sounding += playback.voices[v].active ? 1 : 0;
    return sounding;
}

// Holds the voices, the place within the tick and the state of both passes, but not the sound,
// output format, mutes or sample data. Restore therefore needs a driver set up alike, with the
// same samples behind the same handles.
MixerState MixerDriver::Save() const { return MixerState{playback, integerPass.State(), floatPass.State()}; }

void MixerDriver::Restore(const MixerState& saved) {
    playback = saved.playback;
    integerPass.Restore(saved.integer);
    floatPass.Restore(saved.floating);
}
