/*
 * Plays the song-wide commands by writing to the SequencerState it is given. Speed, jump, break
 * and a set global volume act on the row's first tick alone, jump and break only as requests that
 * the sequencer carries out when it next changes row. The two slides go on over the later ticks
 * from the channel's remembered parameter.
 */
#include "player/song_commands.h"

#include "loaders/it_format.h"
#include "player/sequencer.h"
#include "player/slides.h"

namespace {

// T: on tick 0 a parameter of 32 or more sets the tempo (0 takes the remembered one); on the other ticks
// T0x slides it down and T1x up, within 32..255.
void Tempo(uint8_t& tempo, uint8_t& memory, uint8_t parameter, bool firstTick) {
    if (firstTick) {
        if (parameter != 0) memory = parameter;
        // A value below 32 is only kept here, for the later ticks to slide by.
        if (memory >= kMinTempo) tempo = memory;
        return;
    }
    const uint8_t hi = memory >> 4, lo = memory & 15;
    // Tested before subtracting, so the tempo can't wrap: at tempo 40, T0A compares 42 < 40, fails
    // and gives 32.
    if (hi == 0) tempo = lo + kMinTempo < tempo ? static_cast<uint8_t>(tempo - lo) : kMinTempo;
    else if (hi == 1) tempo = kMaxTempo - lo > tempo ? static_cast<uint8_t>(tempo + lo) : kMaxTempo;
}

}  // namespace

bool IsSongCommand(uint8_t command) {
    return command == CMD_SET_SPEED || command == CMD_POSITION_JUMP || command == CMD_PATTERN_BREAK ||
           command == CMD_TEMPO || command == CMD_SET_GLOBAL_VOLUME || command == CMD_GLOBAL_VOLUME_SLIDE;
}

void ApplySongCommand(SequencerState& sequencer, SongCommandMemory memory, uint8_t command, uint8_t parameter,
                      bool firstTick) {
    switch (command) {
        case CMD_SET_SPEED:
            if (firstTick && parameter != 0) sequencer.speed = parameter;
            break;
        case CMD_POSITION_JUMP:
            // Stored plus one because 0 means no jump; in 16 bits target 255 becomes 256 rather
            // than 0.
            if (firstTick) sequencer.jumpOrder = static_cast<uint16_t>(parameter + 1);
            break;
        case CMD_PATTERN_BREAK:
            if (firstTick) sequencer.breakRow = static_cast<uint16_t>(parameter + 1);
            break;
        case CMD_TEMPO:
            Tempo(sequencer.tempo, memory.tempo, parameter, firstTick);
            break;
        case CMD_SET_GLOBAL_VOLUME:
            // A value above the maximum is ignored, not clamped.
            if (firstTick && parameter <= kMaxGlobalVolume) sequencer.globalVolume = parameter;
            break;
        case CMD_GLOBAL_VOLUME_SLIDE:
            if (firstTick) Remember(memory.globalVolumeSlide, parameter);
            SlideNibbles(sequencer.globalVolume, memory.globalVolumeSlide, firstTick, kMaxGlobalVolume);
            break;
        default:
            break;
    }
}
