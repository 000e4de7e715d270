#pragma once

#include <cstdint>

class Driver;
class Instrument;
class Song;
struct Channel;
struct Voice;

// A filter as the engine keeps it, on a channel and on each of its notes: the cutoff and resonance of
// the format, 0..127. A cutoff of 127 with no resonance leaves a voice unfiltered.
struct FilterSetting {
    uint8_t cutoff;
    uint8_t resonance;
};

constexpr FilterSetting kUnfiltered{127, 0};

// A new note takes its instrument's initial cutoff and resonance, each that the instrument gives (bit 7
// of bytes 0x3A and 0x3B); the others stay as the channel has them.
void TakeInstrumentFilter(Channel& channel, const Song& song);

// The voice's filter for this tick to the driver: the cutoff in 1/256 steps, moved by a filter envelope
// from the voice's cutoff (at the envelope's top, 64) down to 0 (at its bottom). A note is unfiltered
// until its cutoff, as the envelope moves it, is below 127 or its resonance above 0; from then on it is
// filtered to its end, by the last filter that was one.
void SendVoiceFilter(Voice& voice, const Instrument* instrument, Driver& driver);

// The pitch envelope of this instrument drives the cutoff instead of the pitch.
bool HasFilterEnvelope(const Instrument* instrument);
