#pragma once

#include <cstdint>

#include "drivers/gain_ramp.h"
#include "drivers/mix_pass.h"
#include "drivers/mixer_records.h"
#include "drivers/sound.h"

class SampleStore;

// Voices that fade out after they were stopped, cut or replaced, with ramps on: as many as the output
// drivers' voices, all of which may stop on one tick. When more fade at once, a new one takes the place
// of the one closest to silence.
constexpr int kFadingVoiceSlots = 32;

// The gains of a voice's two sides (mono output: left only), ramped to this tick's.
struct VoiceGains {
    GainRamp left;
    GainRamp right;

    bool Silent() const { return left.Silent() && right.Silent(); }
};

// A copy of a voice that goes on sounding while it fades out; active while it fades.
struct FadingVoice {
    MixerVoice voice;
    VoiceGains gains;
};

// What the floating-point pass carries from one call to the next: the voices' gains and the voices
// fading out.
struct FloatPassState {
    VoiceGains voices[kMixerVoiceSlots];
    FadingVoice fading[kFadingVoiceSlots];
};

// The floating-point mixer of every sound but the plain one (float_pass.cpp): each voice's stored floats
// read through the interpolation's kernel, times gains that ramp to each tick's, summed in float
// accumulators in the units of the 16-bit output.
class FloatPass final : public MixPass {
public:
    explicit FloatPass(const SampleStore& storeIn);

    // The sound mixed from now on (its limits already applied); prepares its kernels, away from the
    // audio thread.
    void SetSound(const Sound& soundIn);
    // Builds every table the sound may read while it plays (SetSound builds what it reads first).
    void PrepareEveryKernel() const;

    void Start(uint16_t outputFormatIn, OutputLevels levels) override;
    const PositionFormat& Positions() const noexcept override { return *positions; }
    int64_t Step(uint32_t frequency, int32_t mixRate) const noexcept override;
    void PrepareVoice(int32_t slot, const MixerVoice& voice, bool starting) noexcept override;
    // With ramps on, what the voice was sounding goes on in a fading slot, fading out over the ramp from
    // its gains of now.
    void VoiceEnds(int32_t slot, const MixerVoice& voice) noexcept override;
    void SetMutes(uint64_t mutedChannels, bool settle) noexcept override;
    void Render(MixerVoice* voices, int32_t pool, MixTarget target, int32_t frames) noexcept override;
    void Skip(MixerVoice* voices, int32_t pool, int32_t frames) noexcept override;

    const FloatPassState& State() const { return state; }
    void Restore(const FloatPassState& saved) { state = saved; }
    // The gain of a voice at full volume, centred: what the integer passes' multiplier and shift make of
    // it.
    float FullGain() const { return fullGain; }

private:
    // One voice's rendering into the accumulators, or its walk alone (mix false); its ramps move on.
    void MixVoice(MixerVoice& voice, VoiceGains& gains, int32_t frames, bool mix) noexcept;
    // Likewise for every fading voice, ending those that have faded out.
    void MixFadingVoices(int32_t frames, bool mix) noexcept;

    const SampleStore& store;
    Sound sound;
    // Fine positions, whose ping-pong loops turn as the sound's PingPong asks.
    const PositionFormat* positions = &kFinePositions;
    uint16_t outputFormat = 0;
    float fullGain = 0;
    FloatPassState state = {};
    // Each pattern channel's mute gain, 1 or 0 or on its way over the ramp, by which its voices' gains
    // are multiplied; kNoChannel's stays 1. The listener's choice, apart from the state.
    GainRamp muteGains[kPatternChannels + 1];
    float accumulators[kMixBufferSize] = {};
};
