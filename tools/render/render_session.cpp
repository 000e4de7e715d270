#include "tools/render/render_session.h"

#include <algorithm>
#include <vector>

#include "drivers/mixer.h"
#include "loaders/it_module.h"
#include "tools/render/song_end.h"

namespace {

// Frames mixed before they go to the sink in one piece.
constexpr int32_t kBlockFrames = 16384;

// The song being rendered, for the tick function, which the driver calls without arguments.
struct TickingSong {
    ItModule* module = nullptr;
    SongEndWatch* songEnd = nullptr;
    bool ended = false;
};
TickingSong tickingSong;

// The driver's TickCallback. Runs inside MixBytes: no allocation, no I/O.
void TickRenderedSong() {
    tickingSong.module->HandleTick();
    if (tickingSong.songEnd->TickEndsSong(*tickingSong.module)) tickingSong.ended = true;
}

}  // namespace

RenderResult RenderSong(MixerDriver& driver, ItModule& module, const RenderLimits& limits, const FrameSink& sink,
                        const ProgressReport& progress) {
    SongEndWatch songEnd(module, limits.passes);
    std::vector<uint8_t> block(size_t(driver.FramesToBytes(kBlockFrames)));
    tickingSong = TickingSong{&module, &songEnd, false};
    driver.TickCallback = TickRenderedSong;
    driver.PlayStart();
    module.Start();

    RenderResult result;
    int32_t filled = 0;
    while (result.frames + uint64_t(filled) < limits.maxFrames) {
        // Every MixBytes call ends on a tick boundary, so that the tick that begins the repeat can be
        // left out whole. At a boundary one frame is mixed first: the tick begins (its callback sets its
        // length), and that frame is dropped if the tick starts the repeat.
        int32_t frames = driver.samplesLeftInTick > 0 ? driver.samplesLeftInTick : 1;
        frames = std::min(frames, kBlockFrames - filled);
        frames = int32_t(std::min<uint64_t>(uint64_t(frames), limits.maxFrames - result.frames - uint64_t(filled)));
        driver.MixBytes(block.data() + driver.FramesToBytes(filled), driver.FramesToBytes(frames));
        if (tickingSong.ended) break;
        filled += frames;
        if (filled < kBlockFrames) continue;
        if (!sink(block.data(), uint32_t(filled))) {
            result.sinkFailed = true;
            filled = 0;
            break;
        }
        result.frames += uint64_t(filled);
        filled = 0;
        progress(result.frames);
    }
    if (filled > 0) {
        if (sink(block.data(), uint32_t(filled)))
            result.frames += uint64_t(filled);
        else
            result.sinkFailed = true;
    }
    result.songEnded = tickingSong.ended;

    module.Stop();
    driver.PlayStop();
    driver.TickCallback = nullptr;
    tickingSong = TickingSong{};
    return result;
}
