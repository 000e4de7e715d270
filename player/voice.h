#pragma once

#include <cstdint>

#include "player/envelope_cursor.h"
#include "player/filter_settings.h"

class Driver;
class Instrument;
class PlaybackRules;
class RandomGenerator;
class Song;
struct Channel;

// One of the player's 64 virtual voices: plays one note on one driver voice, with envelopes,
// fade-out and auto-vibrato. A plain record: its instrument and sample are named by their numbers in
// the song, and the per-tick work is given the song and what else it touches.
struct Voice {
    // Resets the voice to its state at Start: unbound, silent, naming no instrument and no sample.
    void Reset();
    // Starts or stops the driver voice when asked, sends final volume, panning and frequency, and moves
    // the envelopes and the fade-out one tick on. globalVolume is the song's.
    void UpdateVoice(const Song& song, uint8_t globalVolume, Driver& driver, RandomGenerator& random,
                     const PlaybackRules& rules);
    // The per-tick activity test.
    void UpdateActive(Driver& driver);
    // Nothing that UpdateVoice would do can be heard or drawn: the voice is not active, no start or stop
    // waits, its driver voice has stopped, and its sample's auto-vibrato draws no random value on every
    // tick. What the update would still move (envelopes, fade-out, the driver voice's settings) the
    // voice's next note sets afresh before anything reads it, so the tick passes such a voice by.
    bool Idle(const Song& song, Driver& driver) const;
    // Binds the voice to a triggered note of channel ch: it becomes that channel's foreground voice.
    void Bind(int32_t ch, const Channel& channel);
    // The note to start goes on from where `previous`'s envelopes stand, those whose carry flag is set.
    void CarryEnvelopesOf(const Voice& previous);
    // Makes the voice a background voice: no channel has it as its foreground voice any more.
    void Detach();
    // A new-note, duplicate-check or past-note action (ACTION_*), after detaching the voice.
    void ApplyAction(uint8_t action);
    void ApplyNewNoteAction();
    // S70..S72 of channel ch: kind 0 cut, 1 note off, 2 note fade on its background voices.
    void PastNoteAction(int32_t ch, uint8_t kind);
    // The duplicate check of channel ch's new note, by the checked instrument (the channel's), against
    // this voice.
    void DuplicateCheck(int32_t ch, const Channel& channel, const Instrument& checked);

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
    // 1-based numbers in the song, 0 for none; a number that names no record counts as none.
    uint8_t instrumentNumber = 0;
    uint8_t sampleNumber = 0;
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
    // Handed over with the pan: the note is in surround (the tracker's rules alone set it); and what the
    // driver was last told of it.
    uint8_t surround = 0;
    uint8_t surroundSent = 0;
    uint8_t envelopeVolume = 0;
    // The pan and pitch envelopes' values of this tick.
    int8_t envelopePan = 0;
    int16_t envelopePitch = 0;
    uint8_t autoVibratoPosition = 0;
    uint16_t autoVibratoSweep = 0;
    uint32_t startOffset = 0;
    // The tracker's rules alone set the fields below.
    // The sample starts over from startOffset while the envelopes go on (Q, a sample swapped under tone
    // portamento, a sample offset beside a sliding note).
    uint8_t restartSample = 0;
    // The envelopes and the fade-out start over while the sample goes on (an instrument number).
    uint8_t restartEnvelopes = 0;
    // The envelopes that do not move (kVolumeEnvelope, kPanEnvelope, kPitchEnvelope): S77, S79, S7B.
    uint8_t pausedEnvelopes = 0;
    // The envelopes the note starts from the positions of carriedPositions (volume, pan, pitch) rather
    // than their first tick, where their carry flag is set.
    uint8_t carriesEnvelopes = 0;
    uint16_t carriedPositions[3] = {};
    // Handed over with the pan: the note's filter (the tracker's rules alone send it), and whether the
    // note has been filtered (SendVoiceFilter); the final volume (0..255) last sent, which a macro's u reads.
    FilterSetting filter = kUnfiltered;
    uint8_t filtered = 0;
    uint8_t finalVolume = 0;
};

// Bits of Voice::pausedEnvelopes.
constexpr uint8_t kVolumeEnvelope = 1;
constexpr uint8_t kPanEnvelope = 2;
constexpr uint8_t kPitchEnvelope = 4;
