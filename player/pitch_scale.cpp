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

uint32_t SlidePitchBySteps(uint32_t value, int32_t steps) {
    if (steps > 0) return ScalePitch(value, slideUpTable[std::min(steps, kMaxSlideSteps)]);
    if (steps < 0) return ScalePitch(value, slideDownTable[std::min(-steps, kMaxSlideSteps)]);
    return value;
}
