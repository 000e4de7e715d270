#include "player/song_renderer.h"

#include <algorithm>

#include "loaders/load_error.h"
#include "player/it_module.h"
#include "player/subsongs.h"

namespace {

// Frames mixed in one MixBytes call, whose byte count is a signed 32-bit number.
constexpr uint32_t kFramesPerMix = 16384;
// The spacing of the snapshots of a song of unknown length: about 24 s at 44,100 Hz, doubled whenever
// they would take more than the index may hold.
constexpr uint64_t kSpacingOfEndlessSongs = uint64_t(1) << 20;
// No closer than this, so that a short song keeps few.
constexpr uint64_t kClosestSpacing = 1 << 16;

uint64_t SpacingFor(uint64_t duration) {
    if (duration == UINT64_MAX) return kSpacingOfEndlessSongs;
    const uint64_t most = kSnapshotIndexBytes / sizeof(RenderSnapshot) - 1;
    return std::max(kClosestSpacing, duration / most + 1);
}

}  // namespace

SongRenderer::SongRenderer(QINPUT& input, const LoadOptions& options, int64_t passesIn, int32_t mixRate,
                           uint16_t outputFormat, int32_t subsong, const Sound& sound, Playback playback)
    : driver(mixRate, outputFormat), session(driver), passes(passesIn) {
    module = &session.Open(input, options, sound, playback);
    subsongs = FindSubsongs(module->SongRecords());
    if (subsong < 0 || size_t(subsong) >= subsongs.size()) RaiseLoadError(LoadError::NoSuchSubsong);
    start = subsongs[size_t(subsong)];
    songEnd.emplace(module->SongRecords(), passes, start.endMarkerEndsPass);
    driver.tickListener = this;
    session.Play();
    if (start.firstOrder != 0) module->BeginAtOrder(start.firstOrder);
    index.emplace(TakeSnapshot(), SpacingFor(Duration()));
}

SongRenderer::~SongRenderer() { session.Close(); }

uint64_t SongRenderer::Advance(MixTarget target, uint64_t frameCount) noexcept {
    const size_t frameBytes = size_t(driver.FramesToBytes(1));
    const size_t channels = (driver.outputFormat & OUTPUT_STEREO) ? 2 : 1;
    uint64_t done = 0;
    while (done < frameCount && !ended) {
        uint64_t n = std::min<uint64_t>(kFramesPerMix, frameCount - done);
        // Stops at the next snapshot's frame, to take it.
        n = std::min(n, index->NextFrame() - framesRendered);
        if (target.bytes != nullptr)
            driver.MixBytes(target.bytes + done * frameBytes, driver.FramesToBytes(int32_t(n)));
        else if (target.floats != nullptr)
            driver.MixFloats(target.floats + done * channels, int32_t(n));
        else
            driver.SkipFrames(n);
        const uint64_t kept = ended ? endFrame - framesRendered : n;
        framesRendered += kept;
        done += kept;
        if (!ended && framesRendered == index->NextFrame()) index->Add(TakeSnapshot());
    }
    return done;
}

uint32_t SongRenderer::Render(void* frames, uint32_t frameCount) noexcept {
    return uint32_t(Advance(MixTarget{static_cast<uint8_t*>(frames), nullptr}, frameCount));
}

uint32_t SongRenderer::RenderFloats(float* frames, uint32_t frameCount) noexcept {
    return uint32_t(Advance(MixTarget{nullptr, frames}, frameCount));
}

void SongRenderer::OnTick() noexcept {
    if (ended) return;
    module->HandleTick();
    if (songEnd->TickEndsSong(module->State().sequencer)) {
        ended = true;
        endFrame = driver.FramesMixed();
        for (int32_t v = 0; v < driver.voiceCount; ++v) driver.VoiceStop(v);
    }
}

void SongRenderer::MuteChannel(int32_t ch, bool muted) { driver.MuteChannel(ch, muted); }

uint64_t SongRenderer::Duration() {
    if (!duration)
        duration = SongDuration(module->SongRecords(), driver.mixRate, start, passes);
    return *duration;
}

std::optional<SongLoop> SongRenderer::Loop() {
    return FirstPassLoop(module->SongRecords(), driver.mixRate, start);
}

std::optional<uint64_t> SongRenderer::FirstFrameOf(SongPosition position) {
    return FirstFrameOfRow(module->SongRecords(), driver.mixRate, start, position);
}

void SongRenderer::SeekTo(uint64_t frame) {
    const uint64_t length = Duration();
    if (frame >= length) {
        // Nothing follows the end: no state needs to be reached.
        ended = true;
        endFrame = framesRendered = length;
    } else {
        const Snapshot& before = index->Before(frame);
        // Moving on from where the song stands is the shorter way when it stands between the two.
        if (ended || framesRendered > frame || framesRendered < before.framesRendered) RestoreSnapshot(before);
        Advance(MixTarget{}, frame - framesRendered);
    }
    // A render from the start has had the mutes of now in force all along, with no fade to them.
    driver.SettleMutes();
}

SongRenderer::Position SongRenderer::Now() {
    // At a tick boundary the next frame belongs to a tick not begun yet: it is begun on a copy of the
    // state, which is then put back.
    const bool probe = !ended && driver.AtTickBoundary();
    std::optional<Snapshot> saved;
    if (probe) {
        saved.emplace(TakeSnapshot());
        driver.StartPendingTick();
    }
    const SequencerState& s = module->State().sequencer;
    const int32_t sounding = driver.SoundingVoices();
    const Position now{framesRendered, songEnd->PassesDone(), s.currentOrder, s.currentPatternIndex, s.currentRow,
                       s.tick, s.speed, s.tempo, s.globalVolume, sounding};
    if (saved) RestoreSnapshot(*saved);
    return now;
}

SongRenderer::Snapshot SongRenderer::TakeSnapshot() const {
    return Snapshot{module->State(), driver.Save(), *songEnd, ended, endFrame, framesRendered};
}

void SongRenderer::RestoreSnapshot(const Snapshot& snapshot) {
    module->RestoreState(snapshot.engine);
    driver.Restore(snapshot.mixer);
    songEnd = snapshot.songEnd;
    ended = snapshot.ended;
    endFrame = snapshot.endFrame;
    framesRendered = snapshot.framesRendered;
}
