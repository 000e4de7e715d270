#include "player/sequencer.h"

#include "loaders/song.h"

namespace {

// The order advance skips at most a whole list of markers: a list of nothing but 254 must not hang.
constexpr int kMaxOrderSteps = 256;
// A header tempo of 0 gives the driver no tick length; 125, the tracker's default tempo, is the most
// likely meaning of a tempo the file leaves empty.
constexpr uint8_t kTempoForZero = 125;

Pattern MakeEmptyPattern() {
    Pattern pattern;
    pattern.rowCount = kEmptyPatternRows;
    return pattern;
}

const Pattern emptyPattern = MakeEmptyPattern();

// What an order entry plays: markers and numbers that name no pattern of the song play an empty
// 64-row pattern, so a song whose list is empty or broken stays silent instead of reading outside.
const Pattern& PatternForOrder(const Song& song, uint8_t entry) {
    const Pattern* pattern = entry < ORDER_SKIP ? song.PatternAt(entry) : nullptr;
    return pattern != nullptr ? *pattern : emptyPattern;
}

// Moves to the order entry that a finished pattern, a jump or a break asks for, and to its row.
void AdvanceOrder(SequencerState& s, const Song& song) {
    if (s.jumpOrder != 0) {
        // Requests are target + 1: a target that is an entry of the list (the last one included) is
        // honoured, one beyond the list goes to order 0.
        s.currentOrder = s.jumpOrder <= song.ordNum ? static_cast<uint8_t>(s.jumpOrder - 1) : 0;
        s.jumpOrder = 0;
    } else {
        ++s.currentOrder;
    }
    for (int steps = 0; steps < kMaxOrderSteps && song.OrderAt(s.currentOrder) == ORDER_SKIP; ++steps)
        ++s.currentOrder;
    // OrderAt gives ORDER_END past the list, so a list without its end marker wraps the same way.
    if (song.OrderAt(s.currentOrder) == ORDER_END) {
        s.currentOrder = s.firstOrder;
        s.wrappedAtEnd = 1;
    }
    s.currentPatternIndex = song.OrderAt(s.currentOrder);
    const uint16_t rowCount = PatternForOrder(song, s.currentPatternIndex).rowCount;
    if (s.breakRow != 0) {
        // Likewise a break to any row of the new pattern, its last row included; beyond it, row 0.
        s.currentRow = s.breakRow <= rowCount ? s.breakRow - 1 : 0;
        s.breakRow = 0;
    } else {
        s.currentRow = 0;
    }
}

// Moves to the row after the current one: the next of the pattern, the one a pattern loop jumps back
// to, or the first of another order entry.
void AdvanceRow(SequencerState& s, const Song& song) {
    const uint16_t rowCount = PatternForOrder(song, s.currentPatternIndex).rowCount;
    // A position jump on the row wins over a loop's jump back, which wins over a pattern break.
    if (s.loopRow != 0 && s.jumpOrder == 0) {
        const int32_t target = s.loopRow - 1;
        s.loopRow = 0;
        s.breakRow = 0;
        // A loop start past the pattern's end (a loop that ended on the last row marks the row after it)
        // goes on with the next order entry, as the end of the pattern does.
        if (target < rowCount) {
            s.loopedFrom = static_cast<uint16_t>(s.currentRow + 1);
            s.currentRow = target;
            return;
        }
        AdvanceOrder(s, song);
        return;
    }
    s.loopRow = 0;
    ++s.currentRow;
    if (s.currentRow >= rowCount || s.jumpOrder != 0 || s.breakRow != 0) AdvanceOrder(s, song);
}

}  // namespace

void SequencerState::Start(const Song& song) {
    currentRow = -1;
    speed = song.initialSpeed;
    tick = song.initialSpeed;
    jumpOrder = 0;
    breakRow = 0;
    rowRepeatsLeft = rowRepetition = rowDelaySeen = 0;
    rowTickDelay = loopRow = loopedFrom = 0;
    BeginAtOrder(song, 0);
    globalVolume = song.initialGlobalVolume;
    tempo = song.initialTempo == 0 ? kTempoForZero : song.initialTempo;
}

void SequencerState::BeginAtOrder(const Song& song, uint8_t order) {
    currentOrder = order;
    currentPatternIndex = song.OrderAt(order);
    firstOrder = order;
    wrappedAtEnd = 0;
}

void SequencerState::AdvanceTick(const Song& song) noexcept {
    wrappedAtEnd = 0;
    loopedFrom = 0;
    if (speed == 0) return;
    // Before the first row the counter is the 8-bit one Start set: at speed 255 it wraps to 0.
    tick = currentRow < 0 ? static_cast<uint8_t>(tick + 1) : static_cast<uint16_t>(tick + 1);
    if (tick < speed + rowTickDelay) return;
    tick = 0;
    if (rowRepeatsLeft > 0) {
        --rowRepeatsLeft;
        ++rowRepetition;
        return;
    }
    rowRepetition = 0;
    rowTickDelay = 0;
    rowDelaySeen = 0;
    AdvanceRow(*this, song);
    PatternForOrder(song, currentPatternIndex).FetchRow(currentRow, rowCells);
}

std::optional<SongPosition> SequencerState::RowStartedThisTick() const {
    // A row is fetched exactly on the ticks that leave the counter at 0 the first time a row plays, while
    // the song moves (speed not 0); currentRow is still -1 on the one tick 0 that fetches nothing, the
    // first at initial speed 255.
    if (!RowBegins() || speed == 0 || currentRow < 0) return std::nullopt;
    return SongPosition{currentOrder, currentRow};
}
