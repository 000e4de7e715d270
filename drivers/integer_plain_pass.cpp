// The integer pass's plain loop: the mixing written step by step, as plainly as it reads. Every sounding
// voice in turn adds its frames to the accumulators one at a time (MixVoice), run by run between its
// loop points and the ends of its sample; then the accumulators are clipped to the output. It is the
// reference of the fast loop (integer_pass.cpp), which must give the very same bytes and voice states;
// the tests hold the two equal. Both share the guards of voice_limits.h.

#include <algorithm>
#include <cstring>

#include "drivers/driver.h"
#include "drivers/integer_pass.h"
#include "drivers/sample_store.h"
#include "drivers/voice_limits.h"

void IntegerPass::RenderPlain(MixerVoice* voices, int32_t pool, uint8_t* buffer, int32_t frames) noexcept {
    const bool stereo = (outputFormat & OUTPUT_STEREO) != 0;
    const int32_t values = stereo ? 2 * frames : frames;
    std::fill(accumulators, accumulators + values, 0);
    for (int32_t v = 0; v < pool; ++v)
        if (voices[v].active) MixVoice(voices[v], state.voices[v], frames);
    if (outputFormat & OUTPUT_16BIT)
        ClipTo16(accumulators, buffer, values, 16 - levels.outputShift);
    else
        ClipTo8(accumulators, buffer, values, 24 - levels.outputShift);
}

void IntegerPass::MixVoice(MixerVoice& voice, IntegerVoiceLevels voiceLevels, int32_t frames) noexcept {
    const bool stereo = (outputFormat & OUTPUT_STEREO) != 0;
    const int8_t* data = store.Data(voice.sampleHandle);
    const VoiceLimits limits(voice, store, kPlayerPositions);
    voice.increment = BoundedIncrement(voice.increment, limits, voice.backwards);
    const uint32_t left = uint32_t(voiceLevels.left * 256);
    const uint32_t right = uint32_t(voiceLevels.right * 256);
    int32_t frame = 0;
    while (frame < frames) {
        // Ends and loops.
        int64_t position = voice.position;
        if (!voice.backwards && voice.loopOn && position > limits.loopHigh) {
            if (voice.pingPong) {
                voice.backwards = 1;
                voice.increment = -voice.increment;
                position = limits.turnAtEnd - position;
            } else {
                position -= limits.loopHigh - limits.loopLow;
            }
        } else if (voice.backwards && voice.loopOn && position < limits.loopLow) {
            if (voice.pingPong) {
                voice.backwards = 0;
                voice.increment = -voice.increment;
                position = limits.turnAtStart - position;
            } else {
                position += limits.loopHigh - limits.loopLow;
            }
        }
        // Off either end without a loop, a wrap that leaves the sample, or nothing stored: the voice stops.
        if (data == nullptr || position < 0 || position > limits.sampleHigh) {
            voice.active = 0;
            return;
        }
        voice.position = position;
        // The run: the frames up to the next boundary.
        int64_t boundary = limits.sampleHigh;
        if (voice.loopOn) boundary = voice.backwards ? limits.loopLow : limits.loopHigh;
        else if (voice.backwards) boundary = 0;
        const int32_t steps = CountSteps(voice.position, boundary, voice.increment, frames - frame);
        if (steps == 0) {
            voice.active = 0;
            return;
        }
        if (voice.volume != 0 && !Muted(voice)) {
            int32_t at = int32_t(voice.position);
            for (int32_t k = 0; k < steps; ++k, at += int32_t(voice.increment)) {
                const int32_t i = at >> kFractionBits;
                int32_t x = data[i];
                if (interpolate) x += ((data[i + 1] - x) * (at & (kPositionOne - 1))) >> kFractionBits;
                // Sums are kept modulo 2^32, as the fast pass keeps them.
                int32_t* accumulator = accumulators + (stereo ? 2 * (frame + k) : frame + k);
                accumulator[0] = int32_t(uint32_t(accumulator[0]) + uint32_t(x) * left);
                if (stereo) accumulator[1] = int32_t(uint32_t(accumulator[1]) + uint32_t(x) * right);
            }
        }
        voice.position += int64_t(steps) * voice.increment;
        frame += steps;
    }
}
