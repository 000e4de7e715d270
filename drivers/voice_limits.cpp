/*
 * Turns a voice's frame limits into fixed-point positions, fits its step to them and counts the
 * frames before a boundary, so that VoiceWalk can advance a whole run at once.
 */
#include "drivers/voice_limits.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "drivers/sample_store.h"

VoiceLimits::VoiceLimits(const MixerVoice& voice, const SampleStore& store, const PositionFormat& format)
    : mostPosition(format.mostPosition) {
    const int64_t one = int64_t(1) << format.fractionBits;
    const int64_t length = std::min(voice.length, store.Length(voice.sampleHandle));
    sampleHigh = length * one - 1;
    loopLow = std::min<int64_t>(voice.activeLoopBegin, length) * one;
    loopHigh = std::min<int64_t>(voice.activeLoopEnd, length) * one - 1;
    // An exact wrap takes the position just past loopHigh to loopLow; otherwise it lands one
    // position later.
    wrap = loopHigh - loopLow + (format.exactLoops ? 1 : 0);
    // With one = 4 and loopHigh = 7, turning on the last frame sends 8 to 11 - 8 = 3, already the
    // frame before.
    turnAtEnd = 2 * loopHigh - (format.turnsOnLastFrame ? one - 1 : 0);
    turnAtStart = 2 * loopLow - (format.turnsOnLastFrame ? 1 : 0);
}

int64_t BoundedIncrement(int64_t increment, const VoiceLimits& limits, bool backwards) {
    // An empty slot's sampleHigh of -1 counts as 0, or the step could exceed mostPosition.
    const int64_t most = limits.mostPosition - std::max<int64_t>(limits.sampleHigh, 0);
    // The magnitude of the most negative step would not fit; any step past `most` is cut to it.
    const int64_t magnitude = increment < -most || increment > most ? most : std::max<int64_t>(std::llabs(increment), 1);
    return backwards ? -magnitude : magnitude;
}

int32_t CountSteps(int64_t position, int64_t boundary, int64_t increment, int32_t cap) {
    if (cap <= 0) return 0;
    // Positions and boundaries stay well inside 63 bits, so the distance fits.
    const int64_t distance = increment >= 0 ? boundary - position : position - boundary;
    if (distance < 0) return 0;
    if (increment == 0) return cap;
    // The + 1 counts the starting position itself: 0 to 10 by 4 gives 3 steps, at 0, 4 and 8.
    const int64_t steps = distance / std::llabs(increment) + 1;
    return steps < cap ? int32_t(steps) : cap;
}
