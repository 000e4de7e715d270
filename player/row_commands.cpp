#include "player/row_commands.h"

#include "loaders/it_format.h"
#include "player/playback_rules.h"
#include "player/sequencer.h"

namespace {

// SB0 marks the current row; SBx starts counting x times, or counts one down, and jumps back while
// times are left. A loop that has ended marks the row after it, where a later SBx of the channel
// without an SB0 goes back to (past the pattern's end: to the next order entry).
void PatternLoopCommand(SequencerState& sequencer, PatternLoop& loop, uint8_t times) {
    const uint8_t row = static_cast<uint8_t>(sequencer.currentRow);
    if (times == 0) {
        loop.startRow = row;
        return;
    }
    if (loop.repeatsLeft == 0) {
        loop.repeatsLeft = times;
    } else if (--loop.repeatsLeft == 0) {
        loop.startRow = static_cast<uint8_t>(row + 1);
        return;
    }
    sequencer.loopRow = static_cast<uint16_t>(loop.startRow + 1);
}

}  // namespace

bool IsRowCommand(const PlaybackRules& rules, uint8_t command, uint8_t parameter) {
    if (command != CMD_SPECIAL) return false;
    const uint8_t kind = parameter >> 4;
    if (kind == S_PATTERN_DELAY || kind == S_FINE_PATTERN_DELAY) return rules.PlaysRowDelays();
    return kind == S_PATTERN_LOOP && rules.PlaysPatternLoops();
}

void ApplyRowCommand(SequencerState& sequencer, PatternLoop& loop, uint8_t parameter) {
    const uint8_t x = parameter & 0x0F;
    switch (parameter >> 4) {
        case S_FINE_PATTERN_DELAY:
            sequencer.rowTickDelay = static_cast<uint16_t>(sequencer.rowTickDelay + x);
            break;
        case S_PATTERN_DELAY:
            if (!sequencer.rowDelaySeen) {
                sequencer.rowDelaySeen = 1;
                sequencer.rowRepeatsLeft = x;
            }
            break;
        case S_PATTERN_LOOP:
            PatternLoopCommand(sequencer, loop, x);
            break;
        default:
            break;
    }
}
