#include "player/song_timing.h"

#include <cstring>

#include "drivers/mixer.h"
#include "loaders/song.h"
#include "player/song_commands.h"

namespace {

// Passes followed at most to find ones whose timing repeats: far more than any song needs for its tempo
// to settle. A song whose passes do not repeat within them counts as too long to tell.
constexpr uint64_t kMostPassesFollowed = 4096;

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t SaturatingMultiply(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

}  // namespace

bool SongTiming::Key::operator==(const Key& other) const {
    return order == other.order && row == other.row && speed == other.speed && tick == other.tick &&
           tempo == other.tempo && globalVolume == other.globalVolume && breakRow == other.breakRow &&
           jumpOrder == other.jumpOrder && std::memcmp(tempoMemory, other.tempoMemory, sizeof tempoMemory) == 0 &&
           std::memcmp(globalVolumeSlideMemory, other.globalVolumeSlideMemory, sizeof globalVolumeSlideMemory) == 0 &&
           rowRepeatsLeft == other.rowRepeatsLeft && rowTickDelay == other.rowTickDelay && loopRow == other.loopRow &&
           std::memcmp(loops, other.loops, sizeof loops) == 0;
}

SongTiming::SongTiming(const Song& songIn, const PlaybackRules& rulesIn, int32_t mixRateIn, SongStart start,
                       int64_t passes)
    : song(songIn), rules(rulesIn), mixRate(mixRateIn), songEnd(songIn, passes, start.endMarkerEndsPass) {
    sequencer.Start(song);
    if (start.firstOrder != 0) sequencer.BeginAtOrder(song, start.firstOrder);
}

void SongTiming::GatherSongCells() {
    songCellCount = 0;
    actsOnEveryTick = false;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const PatternCell& cell = sequencer.rowCells[ch];
        if (!(cell.mask & CELL_COMMAND)) continue;
        if (!IsSongCommand(cell.command) && !IsRowCommand(rules, cell.command, cell.parameter)) continue;
        songCells[songCellCount++] = SongCell{uint8_t(ch), cell.command, cell.parameter};
        actsOnEveryTick |= cell.command == CMD_TEMPO || cell.command == CMD_GLOBAL_VOLUME_SLIDE;
    }
}

bool SongTiming::Tick() {
    sequencer.AdvanceTick(song);
    const bool began = sequencer.RowStartedThisTick().has_value();
    if (began) GatherSongCells();
    for (int i = 0; i < songCellCount; ++i) {
        const SongCell& cell = songCells[i];
        if (IsRowCommand(rules, cell.command, cell.parameter)) {
            if (sequencer.RowBegins()) ApplyRowCommand(sequencer, loops[cell.channel], cell.parameter);
        } else {
            ApplySongCommand(sequencer,
                             SongCommandMemory{tempoMemory[cell.channel], globalVolumeSlideMemory[cell.channel]},
                             cell.command, cell.parameter, sequencer.tick == 0);
        }
    }
    // The tick that begins the pass after the last is where the frames end: it has no length.
    if (songEnd.TickEndsSong(sequencer)) {
        ended = true;
        return began;
    }
    referenceFrame += uint64_t(ReferenceTickFrames(sequencer.tempo));
    return began;
}

void SongTiming::FinishRow() {
    const int32_t ticksOfThisTime = sequencer.speed + sequencer.rowTickDelay;
    if (sequencer.currentRow < 0 || sequencer.tick >= ticksOfThisTime) return;
    const int32_t ticksLeft = ticksOfThisTime - 1 - sequencer.tick;
    if (actsOnEveryTick) {
        for (int32_t t = 0; t < ticksLeft; ++t) Tick();
        return;
    }
    // Without T and W only a time's first tick acts: its other ticks all last as long, and move nothing but
    // the counter.
    referenceFrame += uint64_t(ticksLeft) * uint64_t(ReferenceTickFrames(sequencer.tempo));
    sequencer.tick = uint16_t(sequencer.tick + ticksLeft);
}

bool SongTiming::NextRow(RowStart& row) {
    if (ended) return false;
    // The speed only ever changes on a row that begins, and never to 0: at 0 the song stands still.
    while (sequencer.speed != 0 && !songEnd.Endless()) {
        FinishRow();
        const uint64_t tickFrame = referenceFrame;
        if (!Tick()) continue;
        row = RowStart{SongPosition{sequencer.currentOrder, sequencer.currentRow}, sequencer.currentPatternIndex,
                       FrameAtRate(tickFrame, mixRate), tickFrame, songEnd.PassBeganThisTick(), ended};
        return true;
    }
    return false;
}

SongTiming::Key SongTiming::CurrentKey() const {
    Key key{sequencer.currentOrder, sequencer.currentRow, sequencer.speed, sequencer.tick, sequencer.tempo,
            sequencer.globalVolume, sequencer.breakRow, sequencer.jumpOrder, {}, {},
            sequencer.rowRepeatsLeft, sequencer.rowTickDelay, sequencer.loopRow, {}};
    std::memcpy(key.tempoMemory, tempoMemory, sizeof tempoMemory);
    std::memcpy(key.globalVolumeSlideMemory, globalVolumeSlideMemory, sizeof globalVolumeSlideMemory);
    std::memcpy(key.loops, loops, sizeof loops);
    return key;
}

uint64_t SongDuration(const Song& song, const PlaybackRules& rules, int32_t mixRate, SongStart start, int64_t passes) {
    if (passes <= 0) return UINT64_MAX;
    SongTiming timing(song, rules, mixRate, start, passes);
    // The timing state at pass boundaries, watched for one that comes again (Brent's way: a checkpoint
    // that moves on at powers of two, so that nothing is stored but it). Boundary b begins pass b + 2;
    // the song's frames end at boundary passes - 1.
    SongTiming::Key checkpoint{};
    uint64_t checkpointFrame = 0;
    uint64_t power = 1, sinceCheckpoint = 0;
    uint64_t boundary = 0;
    SongTiming::RowStart row;
    while (timing.NextRow(row)) {
        if (row.songEnds) return row.frame;
        if (!row.passBegan) continue;
        const SongTiming::Key key = timing.CurrentKey();
        if (boundary > 0 && key == checkpoint) {
            // The passes since the checkpoint repeat for ever, each cycle of them as long. Whole cycles
            // are counted; the part of one that is left is followed.
            const uint64_t period = sinceCheckpoint;
            // Counted at the reference rate, where every cycle has the same length.
            const uint64_t cycleFrames = row.referenceFrame - checkpointFrame;
            const uint64_t ahead = uint64_t(passes - 1) - boundary;
            uint64_t frame = row.referenceFrame;
            for (uint64_t left = ahead % period; left > 0 && timing.NextRow(row);)
                if (row.passBegan) {
                    frame = row.referenceFrame;
                    --left;
                }
            const uint64_t end = SaturatingAdd(frame, SaturatingMultiply(ahead / period, cycleFrames));
            return end == UINT64_MAX ? UINT64_MAX : FrameAtRate(end, mixRate);
        }
        if (boundary == kMostPassesFollowed) return UINT64_MAX;
        if (sinceCheckpoint == power || boundary == 0) {
            checkpoint = key;
            checkpointFrame = row.referenceFrame;
            if (boundary > 0) power *= 2;
            sinceCheckpoint = 0;
        }
        ++sinceCheckpoint;
        ++boundary;
    }
    return UINT64_MAX;
}

std::optional<SongLoop> FindLoop(const Song& song, const PlaybackRules& rules, int32_t mixRate, SongStart start) {
    SongTiming timing(song, rules, mixRate, start, 0);
    SongTiming::RowStart row;
    if (!timing.NextRow(row)) return std::nullopt;
    // The course at the start of each pass, against the next one's: the first that comes again is where
    // the song's course repeats for ever, the timing state deciding all that follows.
    SongTiming::Key passStart = timing.CurrentKey();
    uint64_t passStartFrame = row.frame;
    for (uint64_t pass = 0; pass < kMostPassesFollowed;) {
        if (!timing.NextRow(row)) return std::nullopt;
        if (!row.passBegan) continue;
        const SongTiming::Key key = timing.CurrentKey();
        if (key == passStart) return SongLoop{passStartFrame, row.frame, int64_t(pass)};
        passStart = key;
        passStartFrame = row.frame;
        ++pass;
    }
    return std::nullopt;
}

std::optional<uint64_t> FirstFrameOfRow(const Song& song, const PlaybackRules& rules, int32_t mixRate,
                                        SongStart start, SongPosition position) {
    SongTiming timing(song, rules, mixRate, start, 1);
    SongTiming::RowStart row;
    while (timing.NextRow(row) && !row.songEnds)
        if (row.position == position) return row.frame;
    return std::nullopt;
}
