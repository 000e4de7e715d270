// The effect rules of a channel's tick. Every table index below is bounded by construction (a nibble, a
// volume-column digit or a byte), which the comments at each lookup state.

#include "player/effects.h"

#include <algorithm>
#include <cstdint>

#include "player/channel.h"
#include "player/midi_macro.h"
#include "player/pitch_scale.h"
#include "player/playback_rules.h"
#include "player/playback_state.h"
#include "player/random.h"
#include "player/row_commands.h"
#include "player/slides.h"
#include "player/song_commands.h"
#include "player/tables.h"
#include "player/voice.h"
#include "player/waveform.h"

namespace {

// Arpeggio nibbles are semitones: 16 slide steps each.
constexpr uint32_t kStepsPerSemitone = 16;

uint8_t ClampVolume(int32_t value) { return static_cast<uint8_t>(std::clamp<int32_t>(value, 0, kMaxVolume)); }

void SlideVolumeUp(Channel& channel, uint32_t n) { channel.volume = Raised(channel.volume, n, kMaxVolume); }
void SlideVolumeDown(Channel& channel, uint32_t n) { channel.volume = Lowered(channel.volume, n); }
void SlidePanRight(Channel& channel, uint32_t n) { channel.pan = Raised(channel.pan, n, kMaxPan); }
void SlidePanLeft(Channel& channel, uint32_t n) { channel.pan = Lowered(channel.pan, n); }

// Amiga period units to a slide step of 1/16 semitone.
constexpr int32_t kPeriodUnitsPerStep = 4;

// Callers pass a byte or a bounded step count (at most 1020); the clamp keeps the table lookups inside.
void SlidePitchUp(Channel& channel, const PitchSlides& slides, uint32_t n) {
    if (slides.onPeriods)
        channel.pitch = SlidePitchByPeriod(channel.pitch, slides.c5Speed, -kPeriodUnitsPerStep * int32_t(n));
    else
        channel.pitch = ScalePitch(channel.pitch, slideUpTable[std::min(n, uint32_t{kMaxSlideSteps})]);
}
void SlidePitchDown(Channel& channel, const PitchSlides& slides, uint32_t n) {
    if (slides.onPeriods)
        channel.pitch = SlidePitchByPeriod(channel.pitch, slides.c5Speed, kPeriodUnitsPerStep * int32_t(n));
    else
        channel.pitch = ScalePitch(channel.pitch, slideDownTable[std::min(n, uint32_t{kMaxSlideSteps})]);
}
// The extra fine slides, by lo (a nibble, within the fine tables) steps of 1/64 semitone, or period units.
void SlidePitchFine(Channel& channel, const PitchSlides& slides, uint8_t lo, bool up) {
    if (slides.onPeriods)
        channel.pitch = SlidePitchByPeriod(channel.pitch, slides.c5Speed, up ? -int32_t(lo) : int32_t(lo));
    else
        channel.pitch = ScalePitch(channel.pitch, up ? fineSlideUpTable[lo] : fineSlideDownTable[lo]);
}

// Tone portamento's speed memory: E and F's, or its own (SeparatePortamentoMemory).
uint8_t& PortamentoMemory(Channel& channel, const PlaybackRules& rules) {
    return rules.SeparatePortamentoMemory() ? channel.portamentoMemory : channel.pitchSlideMemory;
}

void TonePortamento(Channel& channel, const EffectTargets& targets, uint8_t speed) {
    uint8_t& memory = PortamentoMemory(channel, targets.rules);
    if (channel.tick == 0 && speed != 0) memory = speed;
    if (channel.portaTarget == 0 || channel.tick == 0) return;
    if (channel.pitch < channel.portaTarget) {
        SlidePitchUp(channel, targets.slides, memory);
        if (channel.pitch > channel.portaTarget) channel.pitch = channel.portaTarget;
    } else if (channel.pitch > channel.portaTarget) {
        SlidePitchDown(channel, targets.slides, memory);
        if (channel.pitch < channel.portaTarget) channel.pitch = channel.portaTarget;
    }
}

void Vibrato(Channel& channel, const EffectTargets& targets) {
    channel.pitchOverridden = 1;
    const int32_t wave = WaveformValue(channel.vibratoWaveform, channel.vibratoPosition, targets.random);
    // Arithmetic shift: rounds toward minus infinity. Depth <= 60 and |wave| <= 64 give |steps| <= 15,
    // twice that the old way.
    const int32_t steps =
        targets.rules.PlaysOldVibrato() ? -((channel.vibratoDepth * wave) >> 7) : (channel.vibratoDepth * wave) >> 8;
    channel.pitchOverride = SlidePitchBySteps(channel.pitch, steps);
    channel.vibratoPosition = static_cast<uint8_t>(channel.vibratoPosition + 4 * channel.vibratoSpeed);
}

// D and the volume-slide half of K and L.
void VolumeSlide(Channel& channel, uint8_t parameter, bool firstTick) {
    if (firstTick) Remember(channel.volumeSlideMemory, parameter);
    const uint8_t hi = High(channel.volumeSlideMemory), lo = Low(channel.volumeSlideMemory);
    if (firstTick) {
        // DFx/DxF are fine slides; DF0 and D0F slide by 15 on tick 0 as on the ticks after it.
        if (hi == 15) {
            if (lo != 0) SlideVolumeDown(channel, lo);
            else SlideVolumeUp(channel, 15);
        } else if (lo == 15) {
            if (hi != 0) SlideVolumeUp(channel, hi);
            else SlideVolumeDown(channel, 15);
        }
    } else {
        if (hi == 0) SlideVolumeDown(channel, lo);
        else if (lo == 0) SlideVolumeUp(channel, hi);
    }
}

// E (down) and F (up): coarse slides on the other ticks, fine (FX) and extra fine (EX) on tick 0.
void PitchSlide(Channel& channel, const PitchSlides& slides, uint8_t parameter, bool firstTick, bool up) {
    if (firstTick) Remember(channel.pitchSlideMemory, parameter);
    const uint8_t memory = channel.pitchSlideMemory;
    const uint8_t hi = High(memory), lo = Low(memory);
    if (firstTick) {
        if (hi == 15) {
            if (up) SlidePitchUp(channel, slides, lo);
            else SlidePitchDown(channel, slides, lo);
        } else if (hi == 14) {
            SlidePitchFine(channel, slides, lo, up);
        }
    } else if (hi < 14) {
        if (up) SlidePitchUp(channel, slides, memory);
        else SlidePitchDown(channel, slides, memory);
    }
}

void Tremolo(Channel& channel, RandomGenerator& random) {
    channel.volumeOverridden = 1;
    const int32_t wave = WaveformValue(channel.tremoloWaveform, channel.tremoloPosition, random);
    channel.volumeOverride = ClampVolume(channel.volume + ((channel.tremoloDepth * wave) >> 5));
    channel.tremoloPosition = static_cast<uint8_t>(channel.tremoloPosition + 4 * channel.tremoloSpeed);
}

void Tremor(Channel& channel) {
    const uint32_t on = High(channel.tremorMemory) != 0 ? High(channel.tremorMemory) : 1;
    const uint32_t off = Low(channel.tremorMemory) != 0 ? Low(channel.tremorMemory) : 1;
    const uint32_t phase = channel.tremorCounter % (on + off);
    channel.volumeOverride = phase < on ? channel.volume : 0;
    channel.volumeOverridden = 1;
    channel.tremorCounter = static_cast<uint8_t>(phase + 1);
}

void Arpeggio(Channel& channel) {
    const uint32_t step = channel.tick % 3;
    if (step == 0) return;
    const uint8_t semitones = step == 1 ? High(channel.arpeggioMemory) : Low(channel.arpeggioMemory);
    channel.pitchOverride = SlidePitchBySteps(channel.pitch, static_cast<int32_t>(kStepsPerSemitone * semitones));
    channel.pitchOverridden = 1;
}

// Q's volume change, by the high nibble of its memory.
uint8_t RetriggerVolume(uint8_t volume, uint8_t change) {
    static constexpr int8_t kAdded[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
    const int32_t v = volume;
    switch (change) {
        case 6: return ClampVolume(v * 2 / 3);
        case 7: return ClampVolume(v / 2);
        case 14: return ClampVolume(v * 3 / 2);
        case 15: return ClampVolume(v * 2);
        default: return ClampVolume(v + kAdded[change & 15]);
    }
}

void Retrigger(Channel& channel, const PlaybackRules& rules) {
    const uint8_t interval = Low(channel.retriggerMemory);
    if (interval <= channel.retriggerCounter) {
        channel.volume = RetriggerVolume(channel.volume, High(channel.retriggerMemory));
        channel.retriggerCounter = 0;
        if (rules.RetriggerRestartsSampleOnly()) {
            channel.restartsSample = 1;
        } else {
            channel.trigger = 1;
            channel.retriggered = 1;
        }
    }
    // The counter stays below 16 while Q runs, as it is reset once it reaches the interval (at most 15).
    channel.retriggerCounter = static_cast<uint8_t>(channel.retriggerCounter + 1);
}

void PanSlide(Channel& channel, uint8_t parameter, bool firstTick) {
    if (firstTick) Remember(channel.panSlideMemory, parameter);
    const uint8_t hi = High(channel.panSlideMemory), lo = Low(channel.panSlideMemory);
    if (firstTick) {
        if (hi == 15) SlidePanRight(channel, lo);
        else if (lo == 15) SlidePanLeft(channel, hi);
    } else {
        if (hi == 0) SlidePanRight(channel, lo);
        else if (lo == 0) SlidePanLeft(channel, hi);
    }
    SetPan(channel, channel.pan);
}

// X's mapping of a byte onto the pans 0..64.
uint8_t PanOfByte(uint8_t parameter) { return static_cast<uint8_t>((parameter + 2) >> 2); }

// Y: on every tick the position moves on by the speed and the pan swings by the waveform there times
// the depth, rounded to the nearest pan step (a depth of 15 swings at most 30 either way).
void Panbrello(Channel& channel, RandomGenerator& random) {
    channel.panbrelloPosition = static_cast<uint8_t>(channel.panbrelloPosition + channel.panbrelloSpeed);
    const int32_t wave = WaveformValue(channel.panbrelloWaveform, channel.panbrelloPosition, random);
    // Arithmetic shift: rounds toward minus infinity, so that with the 16 added the result is the nearest.
    channel.panbrelloSwing = static_cast<int8_t>((wave * channel.panbrelloDepth + 16) >> 5);
}

void Special(Channel& channel, const EffectTargets& targets, uint8_t parameter, bool firstTick) {
    const PlaybackRules& rules = targets.rules;
    const uint8_t hi = High(parameter), lo = Low(parameter);
    if (IsRowCommand(rules, CMD_SPECIAL, parameter)) {
        if (targets.sequencer.RowBegins()) ApplyRowCommand(targets.sequencer, channel.patternLoop, parameter);
        return;
    }
    switch (hi) {
        case S_VIBRATO_WAVEFORM:
            if (firstTick && lo <= kRandomWaveform) channel.vibratoWaveform = lo;
            break;
        case S_TREMOLO_WAVEFORM:
            if (firstTick && lo <= kRandomWaveform) channel.tremoloWaveform = lo;
            break;
        case S_PANBRELLO_WAVEFORM:
            if (rules.PlaysPanbrello() && firstTick && lo <= kRandomWaveform) {
                channel.panbrelloWaveform = lo;
                channel.panbrelloPosition = 0;
            }
            break;
        case S_NOTE_ACTION:
            // S70..S72 act on the channel's background voices on every tick; S73..S76 are handled
            // after the hand-over (OverrideNewNoteAction).
            if (lo <= 2)
                for (int32_t v = 0; v < rules.VoiceCount(); ++v)
                    targets.voices[v].PastNoteAction(targets.channel, lo);
            break;
        case S_SET_PAN:
            if (firstTick)
                SetPan(channel, rules.PansNibbleToBothSides() ? PanOfByte(static_cast<uint8_t>(17 * lo))
                                                              : static_cast<uint8_t>(4 * lo));
            break;
        case S_SURROUND:
            if (rules.PlaysSurround() && firstTick && lo <= 1) channel.channelSurround = channel.surround = lo;
            break;
        case S_MIDI_MACRO_SELECT:
            if (rules.PlaysMidiMacros() && firstTick) channel.macroSelected = lo;
            break;
        case S_HIGH_OFFSET:
            if (rules.PlaysHighOffsets() && firstTick) channel.highOffset = lo;
            break;
        case S_NOTE_CUT:
            // SC0 cuts on tick 1, as SD0 delays to it: a note cut on its first tick would never be heard.
            if (rules.PlaysNoteCuts() && channel.tick == std::max<uint8_t>(lo, 1))
                if (Voice* voice = ForegroundVoice(channel, targets.channel, targets.voices)) voice->stopPending = 1;
            break;
        default:
            break;
    }
}

// Sets the vibrato or tremolo speed and depth from the nibbles that are not 0.
void SetWaveParameters(uint8_t& speed, uint8_t& depth, uint8_t parameter, uint8_t depthScale) {
    if (High(parameter) != 0) speed = High(parameter);
    if (Low(parameter) != 0) depth = static_cast<uint8_t>(depthScale * Low(parameter));
}

// The volume column's g by its digit, by the tracker's rules: G's speeds.
constexpr uint8_t kVolumeColumnPortamentoSpeeds[kVolumeColumnDigits] = {0, 1, 4, 8, 16, 32, 64, 96, 128, 255};

void ApplyVolumeColumn(Channel& channel, const EffectTargets& targets, uint8_t value, bool firstTick) {
    const PitchSlides& slides = targets.slides;
    const bool asCommands = targets.rules.VolumeColumnSlidesAsCommands();
    if (value >= VC_FINE_VOLUME_UP && value < VC_PITCH_SLIDE_END) {
        const uint8_t first = static_cast<uint8_t>(value - (value - VC_FINE_VOLUME_UP) % kVolumeColumnDigits);
        const uint8_t digit = static_cast<uint8_t>(value - first);
        const bool pitch = first >= VC_PITCH_SLIDE_DOWN;
        // The pitch slides count 4 steps a digit: in their own memory as digits, or in E and F's as steps.
        const bool shared = pitch && asCommands;
        uint8_t& memory = shared  ? channel.pitchSlideMemory
                          : pitch ? channel.volumeColumnPitchMemory
                                  : channel.volumeColumnVolumeMemory;
        if (firstTick) Remember(memory, static_cast<uint8_t>(shared ? 4 * digit : digit));
        // The fine volume slides act on tick 0 only, the other slides on the ticks after it.
        const bool fine = first < VC_VOLUME_SLIDE_UP;
        if (fine != firstTick) return;
        // A digit memory gives at most 36 steps, E and F's at most 255.
        const uint32_t steps = shared ? uint32_t{memory} : 4u * memory;
        switch (first) {
            case VC_FINE_VOLUME_UP:
            case VC_VOLUME_SLIDE_UP: SlideVolumeUp(channel, memory); break;
            case VC_FINE_VOLUME_DOWN:
            case VC_VOLUME_SLIDE_DOWN: SlideVolumeDown(channel, memory); break;
            case VC_PITCH_SLIDE_DOWN: SlidePitchDown(channel, slides, steps); break;
            case VC_PITCH_SLIDE_UP: SlidePitchUp(channel, slides, steps); break;
            default: break;
        }
    } else if (value >= VC_TONE_PORTAMENTO && value < VC_VIBRATO) {
        // The digit is below kVolumeColumnDigits, within the table.
        const uint8_t digit = static_cast<uint8_t>(value - VC_TONE_PORTAMENTO);
        TonePortamento(channel, targets,
                       asCommands ? kVolumeColumnPortamentoSpeeds[digit] : static_cast<uint8_t>(2 * digit));
    } else if (value >= VC_VIBRATO && value < VC_VIBRATO_END) {
        const uint8_t digit = static_cast<uint8_t>(value - VC_VIBRATO);
        if (firstTick && digit != 0) channel.vibratoDepth = static_cast<uint8_t>(4 * digit);
        Vibrato(channel, targets);
    }
}

void ApplyCommand(Channel& channel, const EffectTargets& targets, uint8_t command, uint8_t parameter, bool firstTick) {
    SequencerState& sequencer = targets.sequencer;
    RandomGenerator& random = targets.random;
    switch (command) {
        case CMD_SET_SPEED:
        case CMD_POSITION_JUMP:
        case CMD_PATTERN_BREAK:
        case CMD_TEMPO:
        case CMD_SET_GLOBAL_VOLUME:
        case CMD_GLOBAL_VOLUME_SLIDE:
            ApplySongCommand(sequencer, SongCommandMemory{channel.tempoMemory, channel.globalVolumeSlideMemory}, command,
                             parameter, firstTick);
            break;
        case CMD_VOLUME_SLIDE:
            VolumeSlide(channel, parameter, firstTick);
            break;
        case CMD_PITCH_SLIDE_DOWN:
            PitchSlide(channel, targets.slides, parameter, firstTick, false);
            break;
        case CMD_PITCH_SLIDE_UP:
            PitchSlide(channel, targets.slides, parameter, firstTick, true);
            break;
        case CMD_TONE_PORTAMENTO:
            TonePortamento(channel, targets, parameter);
            break;
        case CMD_VIBRATO:
        case CMD_FINE_VIBRATO:
            // U's depth is not multiplied: a quarter of H's at the same digit.
            if (firstTick)
                SetWaveParameters(channel.vibratoSpeed, channel.vibratoDepth, parameter,
                                  command == CMD_VIBRATO ? 4 : 1);
            Vibrato(channel, targets);
            break;
        case CMD_TREMOR:
            if (firstTick) Remember(channel.tremorMemory, parameter);
            Tremor(channel);
            break;
        case CMD_ARPEGGIO:
            if (firstTick) Remember(channel.arpeggioMemory, parameter);
            Arpeggio(channel);
            break;
        case CMD_VIBRATO_VOLUME_SLIDE:
            Vibrato(channel, targets);
            VolumeSlide(channel, parameter, firstTick);
            break;
        case CMD_PORTAMENTO_VOLUME_SLIDE:
            TonePortamento(channel, targets, 0);
            VolumeSlide(channel, parameter, firstTick);
            break;
        case CMD_SET_CHANNEL_VOLUME:
            if (firstTick && parameter <= kMaxVolume) channel.channelVolume = parameter;
            break;
        case CMD_CHANNEL_VOLUME_SLIDE:
            if (firstTick) Remember(channel.channelVolumeSlideMemory, parameter);
            SlideNibbles(channel.channelVolume, channel.channelVolumeSlideMemory, firstTick, kMaxVolume);
            break;
        case CMD_SAMPLE_OFFSET:
            // The part below 65536 is O's own memory; SAx gives the part above it (0 by the player's rules).
            if (firstTick) {
                const uint32_t low = parameter != 0 ? uint32_t{parameter} * 256 : channel.sampleOffset & 0xFFFF;
                channel.sampleOffset = uint32_t{channel.highOffset} * 65536 + low;
            }
            channel.offsetGiven = 1;
            break;
        case CMD_PAN_SLIDE:
            PanSlide(channel, parameter, firstTick);
            break;
        case CMD_RETRIGGER:
            if (firstTick) Remember(channel.retriggerMemory, parameter);
            Retrigger(channel, targets.rules);
            break;
        case CMD_TREMOLO:
            if (firstTick) SetWaveParameters(channel.tremoloSpeed, channel.tremoloDepth, parameter, 1);
            Tremolo(channel, random);
            break;
        case CMD_SPECIAL:
            Special(channel, targets, parameter, firstTick);
            break;
        case CMD_SET_PAN:
            if (firstTick) SetPan(channel, PanOfByte(parameter));
            break;
        case CMD_PANBRELLO:
            if (!targets.rules.PlaysPanbrello()) break;
            if (firstTick) SetWaveParameters(channel.panbrelloSpeed, channel.panbrelloDepth, parameter, 1);
            Panbrello(channel, random);
            break;
        case CMD_MIDI_MACRO:
            if (targets.rules.PlaysMidiMacros() && firstTick)
                MidiMacroCommand(channel, targets.channel, ForegroundVoice(channel, targets.channel, targets.voices),
                                 targets.macros, parameter);
            break;
        default:
            // Values outside 1..26 do nothing.
            break;
    }
}

}  // namespace

void ProcessEffects(Channel& channel, const EffectTargets& targets) {
    channel.tick = static_cast<uint16_t>(targets.sequencer.tick - targets.cellTick);
    const PatternCell& cell = channel.cell;
    if (cell.mask & CELL_VOLUME)
        ApplyVolumeColumn(channel, targets, cell.volumeColumn, targets.cellActs);
    if (cell.mask & CELL_COMMAND) ApplyCommand(channel, targets, cell.command, cell.parameter, channel.tick == 0);
}
