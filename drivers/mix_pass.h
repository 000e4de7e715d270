#pragma once

#include <cstdint>

#include "drivers/mixer_records.h"

// A mixing pass: what the tick scheduler asks of the mixer it chose for the sound. The pass keeps what
// it makes of the voices' levels and pans, and its own accumulators; the voices it walks are the
// scheduler's.
class MixPass {
public:
    // At PlayStart: the output's format and the pool's levels; forgets what the last play left.
    virtual void Start(uint16_t outputFormat, OutputLevels levels) = 0;
    // How it counts the voices' positions and steps, and a voice's step at a frequency.
    virtual const PositionFormat& Positions() const noexcept = 0;
    virtual int64_t Step(uint32_t frequency, int32_t mixRate) const noexcept = 0;
    // At a tick boundary, after the voice's step is set: its levels for the tick; starting, it has just
    // begun.
    virtual void PrepareVoice(int32_t slot, const MixerVoice& voice, bool starting) noexcept = 0;
    // A sounding voice is stopped, cut or replaced: what was sounding may go on fading.
    virtual void VoiceEnds(int32_t slot, const MixerVoice& voice) noexcept = 0;
    // The pattern channels muted from now on (bit ch for channel ch): their voices give no output and
    // walk on as before. Settled, a change is in force at once; else a pass with ramps fades to it.
    virtual void SetMutes(uint64_t mutedChannels, bool settle) noexcept = 0;
    // Renders frames frames (at most the accumulators' frames) of the voices of the pool into a target
    // that is not null.
    virtual void Render(MixerVoice* voices, int32_t pool, MixTarget target, int32_t frames) noexcept = 0;
    // Moves the voices on by frames frames exactly as Render would, rendering nothing.
    virtual void Skip(MixerVoice* voices, int32_t pool, int32_t frames) noexcept = 0;

protected:
    ~MixPass() = default;
};
