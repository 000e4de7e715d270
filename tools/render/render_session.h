#pragma once

#include <cstdint>
#include <functional>

class ItModule;
class MixerDriver;

struct RenderLimits {
    uint64_t maxFrames = 0;
    int32_t passes = 1;
};

struct RenderResult {
    uint64_t frames = 0;     // frames handed to the sink
    bool songEnded = false;  // false: stopped by the length cap (or a sink failure)
    bool sinkFailed = false;
};

// Takes rendered frames in the driver's output layout; false stops the render.
using FrameSink = std::function<bool(uint8_t* frames, uint32_t frameCount)>;
// Told the number of frames rendered so far, now and then.
using ProgressReport = std::function<void(uint64_t frames)>;

// Plays a loaded module through the driver as the player does (PlayStart, the module's Start, then
// mixing; at the end the module's Stop and PlayStop) and hands every mixed frame to the sink, up to the
// end of the requested passes or the cap. The driver must have been through Init and the module's load.
RenderResult RenderSong(MixerDriver& driver, ItModule& module, const RenderLimits& limits, const FrameSink& sink,
                        const ProgressReport& progress);
