#pragma once

#include <cstdint>

class Envelope;
class Instrument;
class ItModule;
class Sample;
struct Channel;

// Walks a pre-rendered envelope one tick at a time.
struct EnvelopeCursor {
    static constexpr uint8_t ENDED = 0x80;

    void Begin(const Envelope& envelope);
    void Advance(int32_t held);
    // position while the envelope is on, else 0xFFFF.
    uint16_t Position() const;
    bool Ended() const { return (flags & ENDED) != 0; }

    uint16_t endTick = 0;
    uint16_t loopBeginTick = 0;
    uint16_t loopEndTick = 0;
    uint16_t sustainBeginTick = 0;
    uint16_t sustainEndTick = 0;
    uint16_t position = 0;
    uint8_t flags = 0;
};

// New-note action codes (ApplyAction).
constexpr uint8_t ACTION_CUT = 0;
constexpr uint8_t ACTION_CONTINUE = 1;
constexpr uint8_t ACTION_NOTE_OFF = 2;
constexpr uint8_t ACTION_NOTE_FADE = 3;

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
    void Detach();
    void ApplyAction(uint8_t action);
    void ApplyNewNoteAction();
    void PastNoteAction(int32_t ch, uint8_t kind);
    void DuplicateCheck(int32_t ch, const Channel& channel);
    // Binds the voice to a triggered note of channel ch.
    void Bind(int32_t ch, const Channel& channel);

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
