#include "tools/render/render_session.h"

#include <algorithm>
#include <vector>

#include "drivers/mixer.h"
#include "player/it_module.h"
#include "tools/render/song_end.h"

namespace {

// Frames mixed in one MixBytes call and handed to the sink in one piece.
constexpr int32_t kBlockFrames = 16384;

// The song being rendered, for the tick function, which the driver calls without arguments.
struct TickingSong {
    MixerDriver* driver = nullptr;
    ItModule* module = nullptr;
    SongEndWatch* songEnd = nullptr;
    bool ended = false;
    uint64_t endFrame = 0;  // once ended: the first frame of the tick that begins the repeat
};
TickingSong tickingSong;

// The driver's TickCallback. Runs inside MixBytes: no allocation, no I/O. The rest of the block after
// the song's end is dropped, so from there on neither the engine nor any voice runs.
void TickRenderedSong() {
    if (tickingSong.ended) return;
    tickingSong.module->HandleTick();
    if (tickingSong.songEnd->TickEndsSong(*tickingSong.module)) {
        tickingSong.ended = true;
        tickingSong.endFrame = tickingSong.driver->framesMixed;
        for (int32_t v = 0; v < tickingSong.driver->voiceCount; ++v) tickingSong.driver->VoiceStop(v);
    }
}

}  // namespace

RenderResult RenderSong(MixerDriver& driver, ItModule& module, const RenderLimits& limits, const FrameSink& sink,
                        const ProgressReport& progress) {
    SongEndWatch songEnd(module, limits.passes);
    std::vector<uint8_t> block(size_t(driver.FramesToBytes(kBlockFrames)));
    tickingSong = TickingSong{&driver, &module, &songEnd, false, 0};
    driver.TickCallback = TickRenderedSong;
    driver.PlayStart();
    module.Start();

    RenderResult result;
    while (result.frames < limits.maxFrames && !tickingSong.ended) {
        const int32_t frames = int32_t(std::min<uint64_t>(kBlockFrames, limits.maxFrames - result.frames));
        driver.MixBytes(block.data(), driver.FramesToBytes(frames));
        // The tick that begins the repeat is left out whole, with everything mixed after it.
        const uint32_t kept = tickingSong.ended ? uint32_t(tickingSong.endFrame - result.frames) : uint32_t(frames);
        if (kept > 0 && !sink(block.data(), kept)) {
            result.sinkFailed = true;
            break;
        }
        result.frames += kept;
        progress(result.frames);
    }
    result.songEnded = tickingSong.ended;

    module.Stop();
    driver.PlayStop();
    driver.TickCallback = nullptr;
    tickingSong = TickingSong{};
    return result;
}
