#pragma once

#include <cstdint>
#include <optional>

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

// The song's time without its sound: the rows it plays, where each begins in output frames, and where
// its passes end, followed from the sequencer and the song commands (song_commands.h) alone, as the
// engine moves them. Mixes nothing and touches no voice,
// so a whole song is followed in a small fraction of the time its rendering takes. A tick's length
// follows the tempo as the mixer takes it (TickFrames).
class SongTiming {
public:
    // One row beginning: where it is, the first frame of the tick that begins it, and whether that tick
    // begins a pass after the first, or the pass after the last (the song's frames end there).
    struct RowStart {
        SongPosition position;
        uint8_t pattern;
        uint64_t frame;
        bool passBegan;
        bool songEnds;
    };

    SongTiming(const Song& song, int32_t mixRate, SongStart start, int64_t passes);

    // Follows the song to the next row that begins; false when none ever will (speed 0). After the row
    // that ends the song, nothing more.
    bool NextRow(RowStart& row);

    // The song's timing state at the row last given: all that decides the frames and rows that follow
    // (the row's cells follow from its position).
    struct Key {
        uint8_t order;
        int32_t row;
        uint8_t speed;
        uint16_t tick;
        uint8_t tempo;
        uint16_t breakRow;
        uint16_t jumpOrder;
        uint8_t tempoMemory[kChannelCount];
        bool operator==(const Key& other) const;
    };
    Key CurrentKey() const;

private:
    // One tick: the sequencer's move and the song commands of the current row; true when it began a row.
    bool Tick();
    // The ticks left in the current row, before the next begins.
    void FinishRow();
    void GatherSongCells();

    const Song& song;
    int32_t mixRate;
    SequencerState sequencer{};
    uint8_t tempoMemory[kChannelCount] = {};
    SongEndWatch songEnd;
    uint64_t frame = 0;  // the first frame of the next tick
    bool ended = false;
    // The current row's song commands, in channel order.
    struct SongCell {
        uint8_t channel;
        uint8_t command;
        uint8_t parameter;
    };
    SongCell songCells[kChannelCount] = {};
    int songCellCount = 0;
    bool slidesTempo = false;  // a T among them, which acts on every tick
};

// The frames the song renders from its start over `passes` passes: UINT64_MAX when it never ends (passes
// 0 or less, or a speed of 0), or ends beyond what 64 bits count. Passes whose timing repeats that of
// earlier ones are counted without being followed.
uint64_t SongDuration(const Song& song, int32_t mixRate, SongStart start, int64_t passes);

// The first pass: the frame where it ends, and the frame of the first pass at which the row that the
// second pass begins with was first played; nothing when the song never ends or its second pass begins
// with a row the first did not play.
struct SongLoop {
    uint64_t loopStart;
    uint64_t passEnd;
};
std::optional<SongLoop> FirstPassLoop(const Song& song, int32_t mixRate, SongStart start);

// The first frame of the first tick that begins the row at `position` in the first pass; nothing when the
// first pass does not play it, and then no later one does either.
std::optional<uint64_t> FirstFrameOfRow(const Song& song, int32_t mixRate, SongStart start,
                                        SongPosition position);
