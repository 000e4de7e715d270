#pragma once

#include <cstdint>
#include <mutex>

#include "drivers/driver.h"
#include "drivers/gain_ramp.h"
#include "drivers/sample_store.h"
#include "drivers/sound.h"

// The mixer's voice records: a driver may offer up to this many voices (voiceCount); the output
// drivers offer kOutputVoiceCount of them, and the engine's 64 voices share those.
constexpr int kMixerVoiceSlots = 128;
// Accumulators of one pass: 8192 mono frames or 4096 stereo ones.
constexpr int kMixBufferSize = 8192;
// Voices that fade out after they were stopped, cut or replaced, with ramps on: as many as the output
// drivers' voices, all of which may stop on one tick. When more fade at once, a new one takes the place
// of the one closest to silence.
constexpr int kFadingVoiceSlots = 32;

// Positions are 21.11 fixed point: 2048 steps per frame.
constexpr int32_t kFractionBits = 11;
constexpr int32_t kPositionOne = 1 << kFractionBits;
// A tempo of 0 has no tick length; it counts as the slowest tempo a module can set.
constexpr uint8_t kSlowestBpm = 32;

struct MixerVoice {
    int32_t sampleHandle;
    int32_t keyOn;
    int32_t loopOn;
    int32_t backwards;
    int32_t pingPong;
    uint8_t allocated;
    uint8_t startPending;
    uint8_t active;
    uint32_t start;
    uint32_t length;
    uint32_t activeLoopBegin;
    uint32_t activeLoopEnd;
    uint16_t format;
    uint32_t loopBegin;
    uint32_t loopEnd;
    uint32_t sustainBegin;
    uint32_t sustainEnd;
    uint32_t frequency;
    uint8_t volume;
    uint8_t panning;
    int32_t position;   // 21.11 fixed point
    int32_t increment;  // 21.11 fixed point, negative while backwards
    int32_t leftVolume;
    int32_t rightVolume;
    uint8_t wrapped;  // has wrapped or turned at a point of its loop since it started
    // The floating-point mixer's gains of the two sides (mono output: left only), ramped to this tick's.
    GainRamp leftGain;
    GainRamp rightGain;
};

// What the mixer carries from one call to the next: its voices with their positions, steps and
// multipliers, the frames left before the next tick boundary, the tempo, and the frames mixed since
// PlayStart. A plain record: a copy put back later mixes on exactly as from here, over the same stored
// samples and settings.
struct MixerState {
    MixerVoice voices[kMixerVoiceSlots];
    MixerVoice fading[kFadingVoiceSlots];  // active while they fade out
    int32_t samplesLeftInTick;
    uint32_t tickCarry;    // what the ticks so far leave of a frame, in 1/44100ths (see TickFrames)
    uint64_t framesMixed;  // since PlayStart; at a TickCallback, the first frame of the tick
    uint8_t bpm;
};

// A tick's length is reckoned at the player's own rate, 44,100 Hz, the reference: there it lasts
// ⌊44100·125 / (bpm·50)⌋ frames, a tempo of 0 taken as kSlowestBpm. At any other rate the ticks' boundaries
// fall at ⌊reference frames · mixRate / 44100⌋, so that a song lasts as many seconds at every rate (within
// a frame): each tick carries to the next the fraction of a frame it leaves.
constexpr int32_t kTickReferenceRate = 44100;
int32_t ReferenceTickFrames(uint8_t bpm);
// The frames at mixRate of the tick at tempo bpm that begins now, where carry holds (reference frames so
// far · mixRate) mod 44100, which it moves on. At 44,100 Hz the reference length, the carry staying 0.
// A rate of 0 or less (no output chosen yet) gives one frame.
int32_t TickFrames(uint8_t bpm, int32_t mixRate, uint32_t& carry);
// The frame at mixRate where a tick that begins at the reference frame begins: ⌊referenceFrame · mixRate /
// 44100⌋, UINT64_MAX where that is beyond 64 bits.
uint64_t FrameAtRate(uint64_t referenceFrame, int32_t mixRate);

// ⌊f × 2048 / r⌋ in 32-bit unsigned arithmetic, r taken as unsigned 16-bit.
uint32_t FrequencyToIncrement(uint32_t frequency, uint32_t mixRate);

// Positions position, position + increment, ... that do not pass boundary (<= boundary for a positive
// increment, >= for a negative one), at most cap. An increment of 0 counts as moving forwards.
int32_t CountSteps(int32_t position, int32_t boundary, int32_t increment, int32_t cap);

// How a mixer renders the integer passes of the plain sound: the fast pass, or the plain one written
// step by step, which gives the very same frames and is the fast one's reference.
enum class MixingPass { Fast, Plain };

// Where a pass's frames go: bytes in the output format, or floats (the samples of the 16-bit output
// / 32768, at full precision in a floating-point sound), or nowhere when both are null (the voices only
// move on).
struct MixTarget {
    uint8_t* bytes = nullptr;
    float* floats = nullptr;
};

// The software mixer: the voice pool, the sample store and the tick scheduler. Still abstract: an
// output driver supplies Update (and its own Init, Exit, PlayStart, PlayStop around the mixer's).
// Voice handles outside 0..voiceCount-1 are ignored like -1.
class MixerDriver : public Driver {
public:
    explicit MixerDriver(MixingPass pass = MixingPass::Fast);

    void Init() override {}
    void Exit() override {}
    void PlayStart() override;
    void PlayStop() override {}
    int32_t SampleLoad(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
                       uint16_t format) override;
    void SampleUnload(int32_t handle) override;
    uint8_t GetBpm() override;
    void SetBpm(uint8_t bpmIn) override;
    int32_t VoiceAlloc() override;
    void VoiceFree(int32_t voice) override;
    void VoiceSetVolume(int32_t voice, int32_t volume) override;
    void VoiceSetPanning(int32_t voice, int32_t panning) override;
    void VoiceSetFrequency(int32_t voice, uint32_t frequency) override;
    void VoicePlay(int32_t voice, int32_t sampleHandle, uint32_t start, uint32_t length, uint32_t loopBegin,
                   uint32_t loopEnd, uint32_t sustainBegin, uint32_t sustainEnd, uint16_t format) override;
    void VoiceStop(int32_t voice) override;
    int VoiceIsPlaying(int32_t voice) override;
    void VoiceKeyOn(int32_t voice) override;
    void VoiceKeyOff(int32_t voice) override;

    // The sound mixed from now on; set it before the samples are loaded, which are stored in the form it
    // reads. Prepares what the sound needs, away from the audio thread.
    void SetSound(const Sound& soundIn);

    // Renders BytesToFrames(byteCount) frames into buffer in outputFormat; returns the bytes written.
    // Runs on the audio thread (see TickFunction).
    int32_t MixBytes(void* buffer, int32_t byteCount) noexcept;
    // Renders frames frames, each of the output's channels, into out as floats (see MixTarget).
    void MixFloats(float* out, int32_t frames) noexcept;
    // Moves on by so many frames exactly as rendering them would, with every tick and every voice's
    // step, but mixes nothing: the frames rendered after it are those that would have followed.
    void SkipFrames(uint64_t frames) noexcept;
    // At a tick boundary, begins the tick that the next frame belongs to (TickCallback, its length, the
    // voices' steps) as the next frame rendered or skipped would; elsewhere nothing.
    void StartPendingTick() noexcept;
    // Writes the output format's silence into every byte; returns byteCount.
    int32_t FillSilence(void* buffer, int32_t byteCount);
    int32_t BytesToFrames(int32_t bytes) const;
    int32_t FramesToBytes(int32_t frames) const;
    // Keeps ticks from running while it is held, for a thread other than the one that mixes (the
    // module's Start and Stop). A mixer without a thread of its own has nothing to hold: an empty lock.
    virtual std::unique_lock<std::mutex> HoldTicks() { return {}; }

    // Accumulators of one pass, a stereo frame taking two, left first. While the voices of a stereo
    // pass are rendered, each such pair holds one 64-bit sum of both sides (see MixChunk).
    int32_t mixBuffer[kMixBufferSize] = {};
    // The floating-point pass's accumulators, in the units of the 16-bit output.
    float floatMix[kMixBufferSize] = {};
    int32_t amplification[kMixerVoiceSlots];  // entry n - 1 for n voices
    MixerState state = {};
    SampleStore sampleStore;
    // Chosen by PlayStart for the output format and voiceCount.
    int32_t voiceAmplitude = 0;
    int32_t chunkLimit = 0;
    int32_t outputShift = 0;
    float fullGain = 0;  // the floating-point gain of a voice at full volume, centred

protected:
    // The tick scheduler over frames frames, into the target.
    void MixFrames(MixTarget target, int32_t frames) noexcept;
    // A tick boundary: TickCallback, the tick's length, each voice's step and multipliers.
    void BeginTick() noexcept;
    // Output frames of the tick that begins now, from the tempo and mixRate; moves the carry on.
    int32_t TickLength();
    void PrepareVoice(MixerVoice& voice) noexcept;
    // One pass of at most chunkLimit frames into a target that is not null: the integer pass chosen at
    // construction for the plain sound, else the floating-point one.
    void MixChunk(MixTarget target, int32_t frames) noexcept;
    void MixChunkFast(uint8_t* buffer, int32_t frames) noexcept;
    void MixChunkPlain(uint8_t* buffer, int32_t frames) noexcept;
    // The floating-point pass into floatMix, then into the target.
    void MixChunkFloat(MixTarget target, int32_t frames) noexcept;
    // A pass that mixes nothing: each sounding voice walks its frames, and its ramps move on, as the
    // passes would move them.
    void SkipChunk(int32_t frames) noexcept;
    // The floating-point pass's rendering of one voice, or its walk alone (mix false); its ramps move on.
    void MixFloatVoice(MixerVoice& voice, int32_t frames, bool mix) noexcept;
    // Likewise for every fading voice, ending those that have faded out.
    void MixFadingVoices(int32_t frames, bool mix) noexcept;
    // The plain pass's rendering of one voice.
    void MixVoice(MixerVoice& voice, int32_t frames) noexcept;
    void ClipTo16(uint8_t* out, int32_t count, int32_t shift) const;
    // Clips the packed pairs of a stereo pass straight to 16-bit frames.
    void ClipStereoTo16(uint8_t* out, int32_t frames, int32_t shift) const;
    void ClipTo8(uint8_t* out, int32_t count, int32_t shift) const;

private:
    // The voice record for a handle, or null for a handle outside the pool.
    MixerVoice* VoiceAt(int32_t voice);
    // This tick's floating-point gains of a sounding voice, reached over the ramp; a voice that starts
    // starts from silence.
    void PrepareGains(MixerVoice& voice, bool starting) noexcept;
    // With ramps on, a sounding voice that is stopped, cut or replaced goes on in a fading slot, fading
    // out over the ramp from its gains of now.
    void FadeOut(const MixerVoice& voice) noexcept;
    bool Ramping() const { return !integerMixing && sound.rampFrames > 0; }

    void (MixerDriver::*mixChunk)(uint8_t* buffer, int32_t frames) noexcept;
    Sound sound;
    bool integerMixing = true;
    bool interpolate = false;  // the integer passes' linear interpolation
    // The integer passes' output when floats are asked for: 16-bit or 8-bit samples of one chunk.
    uint8_t chunkBytes[2 * kMixBufferSize] = {};
};
