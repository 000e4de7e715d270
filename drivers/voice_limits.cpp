#include "drivers/voice_limits.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "drivers/sample_store.h"

VoiceLimits::VoiceLimits(const MixerVoice& voice, const SampleStore& store) {
    const int64_t length = std::min(voice.length, store.Length(voice.sampleHandle));
    sampleHigh = length * kPositionOne - 1;
    loopLow = std::min<int64_t>(voice.activeLoopBegin, length) * kPositionOne;
    loopHigh = std::min<int64_t>(voice.activeLoopEnd, length) * kPositionOne - 1;
}

int32_t BoundedIncrement(int32_t increment, int64_t sampleHigh, bool backwards) {
    const int64_t most = std::numeric_limits<int32_t>::max() - std::max<int64_t>(sampleHigh, 0);
    const int64_t magnitude = std::clamp<int64_t>(std::llabs(int64_t(increment)), 1, most);
    return int32_t(backwards ? -magnitude : magnitude);
}

int32_t CountSteps(int32_t position, int32_t boundary, int32_t increment, int32_t cap) {
    if (cap <= 0) return 0;
    const int64_t distance = increment >= 0 ? int64_t(boundary) - position : int64_t(position) - boundary;
    if (distance < 0) return 0;
    if (increment == 0) return cap;
    const int64_t steps = distance / std::llabs(int64_t(increment)) + 1;
    return steps < cap ? int32_t(steps) : cap;
}
