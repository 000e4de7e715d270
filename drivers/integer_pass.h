#pragma once

#include <cstdint>

#include "drivers/mix_pass.h"
#include "drivers/mixer_records.h"

class SampleStore;
struct IntegerRuns;

// A voice's integer multipliers of one tick, from its volume, pan and the pool's amplitude (mono
// output: left only). Fixed at the tick boundary, so that a volume set between boundaries waits for the
// next one.
struct IntegerVoiceLevels {
    int32_t left;
    int32_t right;
};

// What the integer passes carry from one tick boundary on.
struct IntegerPassState {
    IntegerVoiceLevels voices[kMixerVoiceSlots];
};

// The integer mixer of the plain sound, in the player's positions, linear interpolation between stored
// frames on with OUTPUT_INTERPOLATE: stored bytes times integer multipliers summed in 32-bit
// accumulators, then shifted and clipped to the output. Every loop gives the very same frames and voice
// states: the fast one over the inner loops of a set (integer_runs.h: scalar, or the vector ones of an
// instruction set the processor has), and the plain one written step by step as their reference
// (integer_plain_pass.cpp), chosen at construction.
class IntegerPass final : public MixPass {
public:
    IntegerPass(const SampleStore& storeIn, IntegerLoop loop);

    void Start(uint16_t outputFormatIn, OutputLevels levelsIn) override;
    const PositionFormat& Positions() const noexcept override { return kPlayerPositions; }
    int64_t Step(uint32_t frequency, int32_t mixRate) const noexcept override;
    void PrepareVoice(int32_t slot, const MixerVoice& voice, bool starting) noexcept override;
    void VoiceEnds(int32_t, const MixerVoice&) noexcept override {}
    void SetMutes(uint64_t mutedChannelsIn, bool) noexcept override { mutedChannels = mutedChannelsIn; }
    void Render(MixerVoice* voices, int32_t pool, MixTarget target, int32_t frames) noexcept override;
    void Skip(MixerVoice* voices, int32_t pool, int32_t frames) noexcept override;

    const IntegerPassState& State() const { return state; }
    void Restore(const IntegerPassState& saved) { state = saved; }

private:
    // The chosen loop over the voices into the output's bytes.
    void RenderFast(MixerVoice* voices, int32_t pool, uint8_t* out, int32_t frames) noexcept;
    void RenderPlain(MixerVoice* voices, int32_t pool, uint8_t* out, int32_t frames) noexcept;
    bool Muted(const MixerVoice& voice) const {
        return voice.channel < kPatternChannels && ((mutedChannels >> voice.channel) & 1) != 0;
    }
    // The plain loop's rendering of one voice.
    void MixVoice(MixerVoice& voice, IntegerVoiceLevels levels, int32_t frames) noexcept;

    const SampleStore& store;
    void (IntegerPass::*renderLoop)(MixerVoice* voices, int32_t pool, uint8_t* out, int32_t frames) noexcept;
    const IntegerRuns* chosenRuns;      // the fast loop's inner loops (null for the plain loop)
    const IntegerRuns* runs = nullptr;  // those of this play, chosen by Start
    bool interpolate = false;  // OUTPUT_INTERPOLATE: linear interpolation between stored frames
    uint16_t outputFormat = 0;
    OutputLevels levels = {};
    uint64_t mutedChannels = 0;
    IntegerPassState state = {};
    // Accumulators: a stereo frame takes two, left first, but for the fast loop, whose inner loops lay
    // them out as they need (AccumulatorLayout).
    int32_t accumulators[kMixBufferSize] = {};
    // The output's bytes of one chunk when floats are asked for.
    uint8_t chunkBytes[2 * kMixBufferSize] = {};
};

// The accumulators shifted and clipped to the output's samples: count 16-bit ones, or 8-bit unsigned
// ones.
void ClipTo16(const int32_t* accumulators, uint8_t* out, int32_t count, int32_t shift);
void ClipTo8(const int32_t* accumulators, uint8_t* out, int32_t count, int32_t shift);
// Clips the packed pairs of a stereo pass straight to 16-bit frames.
void ClipStereoTo16(const int32_t* accumulators, uint8_t* out, int32_t frames, int32_t shift);
// Clips the planes of a stereo pass to frames of 16-bit samples, or of 8-bit unsigned ones.
void ClipPlanesTo16(const int32_t* left, const int32_t* right, uint8_t* out, int32_t frames, int32_t shift);
void ClipPlanesTo8(const int32_t* left, const int32_t* right, uint8_t* out, int32_t frames, int32_t shift);
