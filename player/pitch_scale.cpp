#include "player/pitch_scale.h"

#include <algorithm>

#include "platform/muldiv.h"
#include "player/tables.h"

uint32_t ScalePitch(uint32_t value, uint32_t factor) {
    // A song can drive a pitch up without end (slides, huge C-5 rates); saturating keeps it the
    // highest sound there is instead of letting MulDiv's -1 turn it into silence or a wrap.
    const int32_t scaled = MulDiv(static_cast<int32_t>(std::min(value, kPitchCeiling)),
                                  static_cast<int32_t>(std::min(factor, kPitchCeiling)), 65536);
    return scaled < 0 ? kPitchCeiling : static_cast<uint32_t>(scaled);
}

uint32_t SlidePitchByPeriod(uint32_t pitch, uint32_t c5Speed, int32_t units) {
    // The frequency of period 1, and it times 2^32: periods and frequencies are carried with 16 fractional
    // bits each, so both fit 64 bits for every pitch and rate up to kPitchCeiling.
    constexpr uint64_t kPeriodClock = uint64_t{8363} * 1712;
    constexpr uint64_t kClock = kPeriodClock << 32;
    const uint64_t rate = std::min(c5Speed, kPitchCeiling);
    const uint64_t frequency = uint64_t{std::min(pitch, kPitchCeiling)} * rate;  // 16.16 Hz
    if (frequency == 0 || units == 0) return pitch;
    const int64_t period = int64_t(kClock / frequency) + int64_t{units} * 65536;
    if (period <= 0) return kPitchCeiling;
    return static_cast<uint32_t>(std::min<uint64_t>(kClock / uint64_t(period) / rate, kPitchCeiling));
}

uint32_t SlidePitchBySteps(uint32_t value, int32_t steps) {
    if (steps > 0) return ScalePitch(value, slideUpTable[std::min(steps, kMaxSlideSteps)]);
    if (steps < 0) return ScalePitch(value, slideDownTable[std::min(-steps, kMaxSlideSteps)]);
    return value;
}

uint32_t SlidePitchByFineSteps(uint32_t value, int32_t fineSteps) {
    // Arithmetic shift: rounds toward minus infinity, so that the rest (0..3) always goes up.
    const uint32_t stepped = SlidePitchBySteps(value, fineSteps >> 2);
    const int32_t rest = fineSteps & 3;
    return rest != 0 ? ScalePitch(stepped, fineSlideUpTable[rest]) : stepped;
}
