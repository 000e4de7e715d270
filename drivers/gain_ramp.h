#pragma once

#include <algorithm>
#include <cstdint>

// A gain on its way in a straight line from `from` to `to` over `frames` frames, `elapsed` of them
// behind it. Each frame's gain is worked out from its number, never summed up step by step, so that a
// ramp rendered in any pieces, or moved over without rendering, gives the very same gains.
struct GainRamp {
    float from;
    float to;
    float step;  // (to - from) / frames
    int32_t elapsed;
    int32_t frames;

    // The gain `offset` frames from now.
    float At(int32_t offset) const {
        const int32_t n = elapsed + offset;
        return n >= frames ? to : from + step * float(n);
    }
    float Now() const { return At(0); }
    // Silent now and from now on.
    bool Silent() const { return Now() == 0 && to == 0; }
    // Frames until the gain reaches `to`.
    int32_t FramesLeft() const { return std::max(0, frames - elapsed); }
    void Advance(int32_t n) { elapsed = std::min(frames, elapsed + std::min(n, frames)); }

    void Set(float gain) {
        from = to = gain;
        step = 0;
        elapsed = frames = 0;
    }
    // Heads for target from the gain of now, over rampFrames frames (at once for 0); a ramp already
    // heading there goes on as it was.
    void MoveTo(float target, int32_t rampFrames) {
        if (target == to) return;
        if (rampFrames <= 0) return Set(target);
        from = Now();
        to = target;
        step = (to - from) / float(rampFrames);
        elapsed = 0;
        frames = rampFrames;
    }
};
