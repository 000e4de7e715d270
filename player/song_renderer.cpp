#include "player/song_renderer.h"

#include <algorithm>

#include "player/it_module.h"

namespace {

// Frames mixed in one MixBytes call, whose byte count is a signed 32-bit number.
constexpr uint32_t kFramesPerMix = 16384;

}  // namespace

SongRenderer::SongRenderer(QINPUT& input, const LoadOptions& options, int64_t passes, int32_t mixRate,
                           uint16_t outputFormat)
    : driver(mixRate, outputFormat), session(driver) {
    module = &session.Open(input, options);
    songEnd.emplace(*module, passes);
    driver.tickListener = this;
    session.Play();
}

SongRenderer::~SongRenderer() { session.Close(); }

uint32_t SongRenderer::Render(void* frames, uint32_t frameCount) noexcept {
    auto* out = static_cast<uint8_t*>(frames);
    const size_t frameBytes = size_t(driver.FramesToBytes(1));
    uint32_t done = 0;
    while (done < frameCount && !ended) {
        const uint32_t n = std::min(kFramesPerMix, frameCount - done);
        driver.MixBytes(out + done * frameBytes, driver.FramesToBytes(int32_t(n)));
        const uint32_t kept = ended ? uint32_t(endFrame - framesRendered) : n;
        framesRendered += kept;
        done += kept;
    }
    return done;
}

void SongRenderer::OnTick() noexcept {
    if (ended) return;
    module->HandleTick();
    if (songEnd->TickEndsSong(*module)) {
        ended = true;
        endFrame = driver.state.framesMixed;
        for (int32_t v = 0; v < driver.voiceCount; ++v) driver.VoiceStop(v);
    }
}

void SongRenderer::MuteChannel(int32_t ch, bool muted) { module->MuteChannel(ch, muted); }

SongRenderer::Snapshot SongRenderer::TakeSnapshot() const {
    return Snapshot{module->State(), driver.state, *songEnd, ended, endFrame, framesRendered};
}

void SongRenderer::RestoreSnapshot(const Snapshot& snapshot) {
    module->RestoreState(snapshot.engine);
    driver.state = snapshot.mixer;
    songEnd = snapshot.songEnd;
    ended = snapshot.ended;
    endFrame = snapshot.endFrame;
    framesRendered = snapshot.framesRendered;
}
