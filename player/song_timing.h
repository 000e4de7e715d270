#pragma once

#include <cstdint>
#include <optional>

#include "player/playback_rules.h"
#include "player/row_commands.h"
#include "player/sequencer.h"
#include "player/song_end.h"

class Song;

// Where a song that begins at an order entry starts, and how its passes end: the song as the player
// plays it begins at order 0 and wraps at the end marker; a song that begins later in the order list
// (a subsong) ends a pass at an end marker too, and comes back to its own first entry.
struct SongStart {
    uint8_t firstOrder = 0;
    bool endMarkerEndsPass = false;
};

// The song's course without its sound: the rows it plays, where each begins in output frames, its speed,
// tempo and global volume, and where its passes end, followed from the sequencer, the song commands
// (song_commands.h) and, by the tracker's rules, the row commands (row_commands.h) alone, as the engine
// moves them.
// Mixes nothing and touches no voice, so a whole song is followed in a small fraction of the time its
// rendering takes. Ticks are counted in frames of the reference rate and each row's frame is that count
// at the song's rate, exactly where the mixer's tick scheduler puts it (TickFrames, FrameAtRate).
class SongTiming {
public:
    // One row beginning: where it is, the first frame of the tick that begins it, and whether that tick
    // begins a pass after the first, or the pass after the last (the song's frames end there).
    struct RowStart {
        SongPosition position;
        uint8_t pattern;
        uint64_t frame;
        uint64_t referenceFrame;  // the same at the reference rate, 44,100 Hz
        bool passBegan;
        bool songEnds;
    };

    SongTiming(const Song& song, const PlaybackRules& rules, int32_t mixRate, SongStart start, int64_t passes);

    // Follows the song to the next row that begins; false when none ever will (speed 0, or a pass that
    // the song end watch finds endless). After the row that ends the song, nothing more.
    bool NextRow(RowStart& row);

    // The song's timing state at the row last given: all that decides the frames and rows that follow
    // (the row's cells follow from its position).
    struct Key {
        uint8_t order;
        int32_t row;
        uint8_t speed;
        uint16_t tick;
        uint8_t tempo;
        uint8_t globalVolume;
        uint16_t breakRow;
        uint16_t jumpOrder;
        uint8_t tempoMemory[kChannelCount];
        uint8_t globalVolumeSlideMemory[kChannelCount];
        // The row commands' state: the row's delays, a pending loop's jump, each channel's loop.
        uint8_t rowRepeatsLeft;
        uint16_t rowTickDelay;
        uint16_t loopRow;
        PatternLoop loops[kChannelCount];
        bool operator==(const Key& other) const;
    };
    Key CurrentKey() const;

private:
    // One tick: the sequencer's move and the song commands of the current row; true when it began a row.
    bool Tick();
    // The ticks left in the current time through the row (one of its times under a pattern delay).
    void FinishRow();
    void GatherSongCells();

    const Song& song;
    const PlaybackRules rules;
    int32_t mixRate;
    SequencerState sequencer{};
    uint8_t tempoMemory[kChannelCount] = {};
    uint8_t globalVolumeSlideMemory[kChannelCount] = {};
    PatternLoop loops[kChannelCount] = {};
    SongEndWatch songEnd;
    uint64_t referenceFrame = 0;  // the first frame of the next tick at the reference rate
    bool ended = false;
    // The current row's song and row commands, in channel order.
    struct SongCell {
        uint8_t channel;
        uint8_t command;
        uint8_t parameter;
    };
    SongCell songCells[kChannelCount] = {};
    int songCellCount = 0;
    bool actsOnEveryTick = false;  // a T or W among them
};

// The frames the song renders from its start over `passes` passes: UINT64_MAX when it never ends (passes
// 0 or less, or a speed of 0), or ends beyond what 64 bits count. Passes whose timing repeats that of
// earlier ones are counted without being followed.
uint64_t SongDuration(const Song& song, const PlaybackRules& rules, int32_t mixRate, SongStart start, int64_t passes);

// The song's loop: the first pass whose course (its rows, and the speed, tempo, global volume and
// commands' memories at its start) the next pass repeats, and so every pass after it; the passes before
// it are the intro. Played from loopStart to loopEnd over and over, the song's course is its own. Nothing
// when the song never ends a pass, or its passes do not settle within the passes followed.
struct SongLoop {
    uint64_t loopStart;
    uint64_t loopEnd;
    int64_t pass;  // the loop's pass, 0 for the first
};
std::optional<SongLoop> FindLoop(const Song& song, const PlaybackRules& rules, int32_t mixRate, SongStart start);

// The first frame of the first tick that begins the row at `position` in the first pass; nothing when the
// first pass does not play it, and then no later one does either.
std::optional<uint64_t> FirstFrameOfRow(const Song& song, const PlaybackRules& rules, int32_t mixRate,
                                        SongStart start, SongPosition position);
