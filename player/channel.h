#pragma once

#include <cstdint>

#include "loaders/pattern.h"
#include "player/filter_settings.h"
#include "player/row_commands.h"

class Instrument;
class PlaybackRules;
class RandomGenerator;
class Sample;
class Song;
struct TickContext;
struct Voice;

// Channel::voice when the channel has no foreground voice.
constexpr int16_t kNoVoice = -1;

// One pattern channel: turns the events of its column into a current note, instrument, sample,
// volume, pitch and pan, and hands them to its foreground voice every tick. A plain record: it names
// its voice by index, and the per-tick work is given what else it touches.
struct Channel {
    // The channel's state at Start, from its header bytes of channel volume and pan.
    void Reset(uint8_t initialVolume, uint8_t initialPan, const PlaybackRules& rules);
    // Row events, on the tick the cell acts (tick 0, or a note delay's); voice is the channel's
    // foreground voice or null.
    void ProcessRow(const Song& song, const PlaybackRules& rules, Voice* voice, RandomGenerator& random);
    // Sample, pitch and pan of the current note from the instrument's note map.
    void ChooseSample(const Song& song, RandomGenerator& random);

    // The parts of the row events: the cell's instrument number by the tracker's rules (the instrument
    // number before it was `previous`; porta: the note slides rather than starts); a start of the
    // channel's note with the instrument; the instrument's sample taken by the sounding note; an
    // instrument number beside a note that slides; the volume column's volume or pan.
    void ProcessInstrument(const Song& song, const PlaybackRules& rules, Voice* foreground, RandomGenerator& random,
                           uint8_t previous, bool porta);
    void StartInstrument(const Song& song, RandomGenerator& random);
    void TakeInstrument(const Instrument& instrument, const Sample& sample, const PlaybackRules& rules,
                        Voice& sounding, bool porta, RandomGenerator& random);
    // The pan a note of the instrument and sample (null: none) takes: the sample's, else the
    // instrument's, else the channel's, moved by the pitch-pan separation and varied at random.
    void TakeDefaultPan(const Instrument& instrument, const Sample* sample, RandomGenerator& random);
    void SlideWithInstrument(const Song& song, const PlaybackRules& rules, Voice& sounding);
    void ProcessVolumeColumn();

    PatternCell cell;
    // The tick of the row as the cell's effects count it: the row's, from a note delay's tick on.
    uint16_t tick;
    uint8_t panSlideMemory;
    uint8_t volumeSlideMemory;
    uint8_t channelVolumeSlideMemory;
    uint8_t pitchSlideMemory;
    uint8_t tempoMemory;
    uint8_t globalVolumeSlideMemory;
    uint8_t volumeColumnVolumeMemory;
    uint8_t volumeColumnPitchMemory;
    uint8_t retriggerCounter;
    uint8_t retriggerMemory;
    uint32_t portaTarget;
    // The foreground voice's index, kNoVoice for none. It holds only while that voice is still this
    // channel's foreground voice (see ForegroundVoice): a voice that goes to the background, or is bound
    // by another channel, leaves its old channel without it.
    int16_t voice;
    int32_t trigger;
    int32_t volumeOverridden;
    int32_t pitchOverridden;
    int32_t offsetGiven;
    int32_t retriggered;
    uint8_t note;
    uint8_t instrumentNumber;
    uint8_t volume;
    uint32_t pitch;
    uint8_t volumeOverride;
    uint32_t pitchOverride;
    uint8_t sampleNumber;
    uint8_t channelVolume;
    uint8_t channelPan;
    uint8_t pan;
    uint8_t tremorMemory;
    uint8_t tremorCounter;
    uint8_t arpeggioMemory;
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
    uint8_t vibratoWaveform;
    uint8_t vibratoPosition;
    uint8_t tremoloSpeed;
    uint8_t tremoloDepth;
    uint8_t tremoloWaveform;
    uint8_t tremoloPosition;
    uint32_t sampleOffset;
    // The tracker's rules alone change the fields below; the player's leave them as Start set them.
    PatternLoop patternLoop;
    uint8_t highOffset;  // SAx: the sample offsets' part above 65535, in units of 65536 frames
    // Surround (a header pan of 100, S91): the channel's, which each new note takes, and the current
    // note's; an explicit pan ends both, a note that takes its sample's or instrument's pan the note's.
    uint8_t channelSurround;
    uint8_t surround;
    // Panbrello (Yxy): speed, depth, waveform (S5x) and position, and the swing it gave the pan last,
    // which holds on the rows without it until a pan is set.
    uint8_t panbrelloSpeed;
    uint8_t panbrelloDepth;
    uint8_t panbrelloWaveform;
    uint8_t panbrelloPosition;
    int8_t panbrelloSwing;
    // Set by a note cut that leaves the channel without a note (NoteCutForgetsNote), until the next note.
    uint8_t noteCut;
    // Tone portamento's own memory (SeparatePortamentoMemory).
    uint8_t portamentoMemory;
    // On the tick the cell acts: its note slides rather than starts.
    uint8_t portamentoNote;
    // On the tick Q fires: the sounding note's sample starts over (RetriggerRestartsSampleOnly).
    uint8_t restartsSample;
    // The filter its notes take (PlaysFilters), from the instrument and Zxx, and the parametric macro
    // that Z00..Z7F run (SFx).
    FilterSetting filter;
    uint8_t macroSelected;
};

// Sets the channel's pan and its notes', as X, S8x and the volume column do: out of surround, and without
// the panbrello's swing.
void SetPan(Channel& channel, uint8_t pan);

// Channel ch's foreground voice among the voices, or null.
const Voice* ForegroundVoice(const Channel& channel, int32_t ch, const Voice* voices);
inline Voice* ForegroundVoice(const Channel& channel, int32_t ch, Voice* voices) {
    return const_cast<Voice*>(ForegroundVoice(channel, ch, static_cast<const Voice*>(voices)));
}

// The per-channel step of channel ch for one tick: its cell, the row events on tick 0, the effects, a
// voice for a triggered note, the hand-over of volume, pan and pitch to the voice, and the S73..S76
// override of its new-note action. On the audio thread.
void StepChannel(TickContext& tick, int32_t ch) noexcept;
