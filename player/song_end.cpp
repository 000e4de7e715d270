#include "player/song_end.h"

#include <algorithm>

#include "loaders/song.h"
#include "player/sequencer.h"

SongEndWatch::SongEndWatch(const Song& song, int64_t passes, bool endMarkerEndsPassIn)
    : passesLeft(passes), endMarkerEndsPass(endMarkerEndsPassIn) {
    // At least the rows of an empty pattern, which is what a pattern that is not in the file plays as.
    uint32_t rows = kEmptyPatternRows;
    for (const Pattern& pattern : song.patterns) rows = std::max<uint32_t>(rows, pattern.rowCount);
    rowsPerOrder = rows;
}

bool SongEndWatch::SameCourseAs(const SongEndWatch& other) const {
    return played == other.played && rowsPerOrder == other.rowsPerOrder && endMarkerEndsPass == other.endMarkerEndsPass &&
           passBegan == other.passBegan && (passesLeft > 0) == (other.passesLeft > 0) &&
           rowsThisPass == other.rowsThisPass;
}

void SongEndWatch::CountPasses(int64_t passes) {
    passesDone += passes;
    if (passesLeft > 0) passesLeft -= passes;
}

bool SongEndWatch::TickEndsSong(const SequencerState& sequencer) noexcept {
    passBegan = false;
    const std::optional<SongPosition> started = sequencer.RowStartedThisTick();
    if (!started || uint32_t(started->row) >= rowsPerOrder || Endless()) return false;
    ++rowsThisPass;
    const size_t position = size_t(started->order) * rowsPerOrder + uint32_t(started->row);
    // A pattern loop's jump back plays its rows again within the pass: they count as not played yet.
    if (sequencer.loopedFrom != 0)
        for (uint32_t row = uint32_t(started->row); row < sequencer.loopedFrom && row < rowsPerOrder; ++row)
            played[size_t(started->order) * rowsPerOrder + row] = false;
    if (played[position] || (endMarkerEndsPass && sequencer.wrappedAtEnd)) {
        passBegan = true;
        rowsThisPass = 1;
        ++passesDone;
        if (passesLeft > 0 && --passesLeft == 0) return true;
        played.reset();
    }
    played[position] = true;
    return false;
}
