#include "player/song_renderer.h"

#include <algorithm>
#include <cstring>

#include "loaders/load_error.h"
#include "loaders/song.h"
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

// Loops compared, the state at the start of each against the next's: the first loop may still carry
// what the intro left (a voice of its own, a position in a sample), which the next ones have replaced.
constexpr int kLoopsCompared = 4;

// Whether a random value the engine draws can change what it plays: through an instrument's random
// volume or pan, or a random waveform of a sample's vibrato or of a channel's (S33, S43, S53). Every note
// draws values, so the generator moves on from pass to pass; where none is ever used, it decides nothing.
bool UsesRandomValues(const Song& song) {
    if (song.UsesInstruments())
        for (const Instrument& instrument : song.instruments)
            if (instrument.randomVolume != 0 || instrument.randomPan != 0) return true;
    for (const Sample& sample : song.samples)
        if (sample.vibratoWaveform >= kRandomWaveform) return true;
    PatternCell cells[kChannelCount];
    for (const Pattern& pattern : song.patterns)
        for (int32_t row = 0; row < pattern.rowCount; ++row) {
            pattern.FetchRow(row, cells);
            for (const PatternCell& cell : cells) {
                const uint8_t kind = cell.parameter >> 4;
                if ((cell.mask & CELL_COMMAND) && cell.command == CMD_SPECIAL &&
                    (kind == S_VIBRATO_WAVEFORM || kind == S_TREMOLO_WAVEFORM || kind == S_PANBRELLO_WAVEFORM) &&
                    (cell.parameter & 15) == kRandomWaveform)
                    return true;
            }
        }
    return false;
}

// The same state but for the frames and passes counted, and the random generator where the song uses no
// random value. Records compared byte for byte: equal bytes are the same state, and a difference in what
// no frame depends on only leaves a far seek refused.
bool SameState(const RenderSnapshot& a, const RenderSnapshot& b, bool randomValuesUsed) {
    MixerState mixer = b.mixer;
    mixer.playback.framesMixed = a.mixer.playback.framesMixed;
    PlaybackState engine = b.engine;
    if (!randomValuesUsed) engine.random = a.engine.random;
    return std::memcmp(&a.engine, &engine, sizeof engine) == 0 && std::memcmp(&a.mixer, &mixer, sizeof mixer) == 0 &&
           a.songEnd.SameCourseAs(b.songEnd) && a.ended == b.ended;
}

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
    subsongs = FindSubsongs(module->SongRecords(), module->Rules());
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
        // Stops at the next snapshot's frame, to take it (a seek through the loop may have passed it).
        if (index->NextFrame() > framesRendered) n = std::min(n, index->NextFrame() - framesRendered);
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
        duration = SongDuration(module->SongRecords(), module->Rules(), driver.mixRate, start, passes);
    return *duration;
}

std::optional<SongLoop> SongRenderer::Loop() {
    return FindLoop(module->SongRecords(), module->Rules(), driver.mixRate, start);
}

std::optional<uint64_t> SongRenderer::FirstFrameOf(SongPosition position) {
    return FirstFrameOfRow(module->SongRecords(), module->Rules(), driver.mixRate, start, position);
}

bool SongRenderer::SeekTo(uint64_t frame) {
    if (!MoveTo(frame)) return false;
    // A render from the start has had the mutes of now in force all along, with no fade to them.
    driver.SettleMutes();
    return true;
}

bool SongRenderer::MoveTo(uint64_t frame) {
    const uint64_t length = Duration();
    if (frame >= length) {
        // Nothing follows the end: no state needs to be reached.
        ended = true;
        endFrame = framesRendered = length;
        return true;
    }
    const Snapshot& before = index->Before(frame);
    // Moving on from where the song stands is the shorter way when it stands between the two.
    const bool movingOn = !ended && framesRendered <= frame && framesRendered >= before.framesRendered;
    const uint64_t from = movingOn ? framesRendered : before.framesRendered;
    if (frame - from <= SeekReach()) {
        if (!movingOn) RestoreSnapshot(before);
        Advance(MixTarget{}, frame - framesRendered);
        return true;
    }
    const std::optional<RepeatingLoop>& loop = FindRepeatingLoop();
    if (!loop || frame < loop->start.framesRendered) return false;
    // Whole loops on from the loop's start, then the frames into the last.
    const uint64_t loops = (frame - loop->start.framesRendered) / loop->period;
    Snapshot later = loop->start;
    later.framesRendered += loops * loop->period;
    later.mixer.playback.framesMixed += loops * loop->period;
    later.songEnd.CountPasses(int64_t(loops));
    RestoreSnapshot(later);
    Advance(MixTarget{}, frame - framesRendered);
    return true;
}

const std::optional<SongRenderer::RepeatingLoop>& SongRenderer::FindRepeatingLoop() {
    if (repeatingLoopSought) return repeatingLoop;
    repeatingLoopSought = true;
    const std::optional<SongLoop> loop = Loop();
    if (!loop) return repeatingLoop;
    const uint64_t period = loop->loopEnd - loop->loopStart;
    if (loop->loopStart > SeekReach() || period > (SeekReach() - loop->loopStart) / (kLoopsCompared + 1))
        return repeatingLoop;
    const Snapshot saved = TakeSnapshot();
    RestoreSnapshot(index->First());
    Advance(MixTarget{}, loop->loopStart);
    Snapshot previous = TakeSnapshot();
    const bool randomValuesUsed = UsesRandomValues(module->SongRecords());
    for (int n = 0; n < kLoopsCompared && !ended; ++n) {
        Advance(MixTarget{}, period);
        const Snapshot next = TakeSnapshot();
        if (!ended && SameState(previous, next, randomValuesUsed)) {
            repeatingLoop = RepeatingLoop{previous, period};
            break;
        }
        previous = next;
    }
    RestoreSnapshot(saved);
    return repeatingLoop;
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
