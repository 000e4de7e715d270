#pragma once

#include <cmath>
#include <cstdint>

#include "drivers/mixer.h"

// The one door through which tests and tools look into a mixer: what it keeps of each voice, what its
// passes made of them, and the levels and limits it chose. Read only; a mixer is changed through its
// Driver operations, or put into a state through Restore.
class MixerView {
public:
    explicit MixerView(const MixerDriver& mixerIn) : mixer(mixerIn) {}

    const MixerVoice& Voice(int32_t slot) const { return mixer.playback.voices[slot]; }
    // The voice's step in frames, from its increment in the pass's positions.
    double FramesPerStep(int32_t slot) const {
        return std::abs(double(Voice(slot).increment)) / double(int64_t(1) << mixer.pass->Positions().fractionBits);
    }
    // The integer pass's multipliers of the voice for this tick.
    IntegerVoiceLevels Multipliers(int32_t slot) const { return mixer.integerPass.State().voices[slot]; }
    // Voices fading out in the floating-point pass.
    int32_t FadingVoices() const {
        int32_t fading = 0;
        for (const FadingVoice& voice : mixer.floatPass.State().fading) fading += voice.voice.active ? 1 : 0;
        return fading;
    }
    float FullGain() const { return mixer.floatPass.FullGain(); }
    OutputLevels Levels() const { return mixer.levels; }
    int32_t ChunkLimit() const { return mixer.chunkLimit; }
    int32_t SamplesLeftInTick() const { return mixer.playback.samplesLeftInTick; }
    const SampleStore& Store() const { return mixer.sampleStore; }

private:
    const MixerDriver& mixer;
};
