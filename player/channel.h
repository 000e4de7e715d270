#pragma once

#include <cstdint>

#include "loaders/pattern.h"

class ItModule;
struct Voice;

// One pattern channel: turns the events of its column into a current note, instrument, sample,
// volume, pitch and pan, and hands them to its foreground voice every tick.
struct Channel {
    // The channel's state at Start, from its header bytes of channel volume and pan.
    void Reset(ItModule* owner, uint8_t initialVolume, uint8_t initialPan);
    // Row events, tick 0 only.
    void ProcessRow();
    // Sample, pitch and pan of the current note from the instrument's note map.
    void ChooseSample();
    // Volume-column effects and the effect command, every tick (see effects.h).
    void ProcessEffects();
    // Chooses and binds a voice for the note that set trigger; ch is this channel's index.
    void BindTriggeredVoice(int32_t ch);
    // The S73..S76 override of the foreground voice's new-note action, after the hand-over.
    void OverrideNewNoteAction();

    // Effect helpers.
    void SlideVolumeUp(uint32_t n);
    void SlideVolumeDown(uint32_t n);
    void SlidePanRight(uint32_t n);
    void SlidePanLeft(uint32_t n);
    void SlidePitchUp(uint32_t n);
    void SlidePitchDown(uint32_t n);
    void TonePortamento(uint8_t speed);
    void Vibrato();

    ItModule* module;
    PatternCell cell;
    uint8_t tick;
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
    Voice* voice;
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
};
