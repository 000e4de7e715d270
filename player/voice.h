#pragma once

#include <cstdint>

#include "player/envelope_cursor.h"

class Instrument;
class ItModule;
class Sample;
struct Channel;

// One of the player's 64 virtual voices: plays one note on one driver voice, with envelopes,
// fade-out and auto-vibrato.
struct Voice {
    // Resets the voice to its state at Start.
    void Reset(ItModule* owner);
    // Starts or stops the driver voice when asked, sends final volume, panning and frequency, and moves
    // the envelopes and the fade-out one tick on.
    void UpdateVoice();
    // The per-tick activity test.
    void UpdateActive();
    // Binds the voice to a triggered note of channel ch.
    void Bind(int32_t ch, const Channel& channel);
    // Makes the voice a background voice, taking it from its channel.
    void Detach();
    // A new-note, duplicate-check or past-note action (ACTION_*), after detaching the voice.
    void ApplyAction(uint8_t action);
    void ApplyNewNoteAction();
    // S70..S72 of channel ch: kind 0 cut, 1 note off, 2 note fade on its background voices.
    void PastNoteAction(int32_t ch, uint8_t kind);
    // The instrument's duplicate check of channel ch's new note against this voice.
    void DuplicateCheck(int32_t ch, const Channel& channel);

    // Steps of UpdateVoice.
    void StartSample();
    uint32_t FinalVolume() const;
    int32_t FinalPanning() const;
    uint32_t Frequency();
    uint32_t AutoVibrato(uint32_t frequency);

    ItModule* module = nullptr;
    int32_t channelIndex = 0;
    int32_t active = 0;
    int32_t background = 0;
    int32_t driverVoice = 0;
    int32_t startPending = 0;
    int32_t keyOn = 0;
    int32_t fading = 0;
    int32_t stopPending = 0;
    uint8_t newNoteAction = 0;
    uint8_t note = 0;
    uint8_t instrumentNumber = 0;
    uint8_t sampleNumber = 0;
    const Instrument* instrument = nullptr;
    const Sample* sample = nullptr;
    uint8_t volume = 0;
    uint32_t pitch = 0;
    uint16_t fadeVolume = 0;
    uint8_t sampleGlobalVolume = 0;
    uint8_t instrumentGlobalVolume = 0;
    EnvelopeCursor volumeCursor;
    EnvelopeCursor panningCursor;
    EnvelopeCursor pitchCursor;
    uint8_t channelVolume = 0;
    uint8_t pan = 0;
    uint8_t envelopeVolume = 0;
    uint8_t autoVibratoPosition = 0;
    uint16_t autoVibratoSweep = 0;
    uint32_t startOffset = 0;
};
