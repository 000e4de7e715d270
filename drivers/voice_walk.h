#pragma once

#include <cstdint>

#include "drivers/mixer_records.h"
#include "drivers/voice_limits.h"

// Walks one voice through a pass a run at a time: a run is a stretch of frames with no loop point and no
// end of the sample in it. The loops' wraps and turns happen here, for every pass that renders or skips.
class VoiceWalk {
public:
    // hasData: the slot holds frames in the form the pass reads; a voice without them stops.
    VoiceWalk(MixerVoice& voiceIn, const SampleStore& store, const PositionFormat& format, bool hasDataIn,
              int32_t framesIn)
        : limits(voiceIn, store, format), voice(voiceIn), hasData(hasDataIn), frames(framesIn) {
        voice.increment = BoundedIncrement(voice.increment, limits, voice.backwards);
    }

    // Begins the next run at the voice's position, after a loop's wrap or turn; false once the pass is
    // done or the voice has stopped.
    bool NextRun() {
        if (stopped || done == frames) return false;
        const int64_t loopLow = limits.loopLow, loopHigh = limits.loopHigh;
        int64_t position = voice.position;
        if (!voice.backwards) {
            if (voice.loopOn && position > loopHigh) {
                if (voice.pingPong) {
                    voice.backwards = 1;
                    voice.increment = -voice.increment;
                    position = limits.turnAtEnd - position;
                } else {
                    position -= limits.wrap;
                }
                voice.wrapped = 1;
            }
        } else if (voice.loopOn && position < loopLow) {
            if (voice.pingPong) {
                voice.backwards = 0;
                voice.increment = -voice.increment;
                position = limits.turnAtStart - position;
            } else {
                position += limits.wrap;
            }
            voice.wrapped = 1;
        }
        // Covers running off either end without a loop, an empty slot, and wraps that leave the sample.
        if (!hasData || position < 0 || position > limits.sampleHigh) return Stop();
        voice.position = position;
        const int64_t boundary =
            voice.backwards ? (voice.loopOn ? loopLow : 0) : (voice.loopOn ? loopHigh : limits.sampleHigh);
        runLeft = CountSteps(voice.position, boundary, voice.increment, frames - done);
        return runLeft > 0 || Stop();
    }

    // Moves on by steps frames of the current run.
    void Advance(int32_t steps) {
        voice.position += steps * voice.increment;
        done += steps;
        runLeft -= steps;
    }

    // Walks what is left of the pass without rendering it.
    void Skip() {
        while (runLeft > 0 || NextRun()) Advance(runLeft);
    }

    const VoiceLimits limits;
    int32_t done = 0;     // frames of the pass behind the voice
    int32_t runLeft = 0;  // frames left in the current run

private:
    bool Stop() {
        voice.active = 0;
        stopped = true;
        return false;
    }

    MixerVoice& voice;
    bool hasData;
    int32_t frames;
    bool stopped = false;
};
