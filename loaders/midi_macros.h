#pragma once

#include <cstdint>

class QINPUT;

// The song's MIDI macros, which Zxx runs: nine global ones (start, stop, tick, note on, note off,
// volume, pan, bank, program), sixteen parametric ones that SFx chooses among for Z00..Z7F, and 128
// fixed ones for Z80..ZFF. Each is a text of at most 32 characters: hex digits that make bytes, and
// letters that stand for a value of the moment (MidiMacroBytes).
constexpr int kMidiMacroChars = 32;
constexpr int kGlobalMidiMacros = 9;
constexpr int kParametricMidiMacros = 16;
constexpr int kFixedMidiMacros = 128;
constexpr uint32_t kMidiMacroBlockBytes = (kGlobalMidiMacros + kParametricMidiMacros + kFixedMidiMacros) * kMidiMacroChars;

struct MidiMacro {
    char text[kMidiMacroChars];  // ends at its first 0, or fills all 32
};

struct MidiMacros {
    MidiMacro global[kGlobalMidiMacros];
    MidiMacro parametric[kParametricMidiMacros];
    MidiMacro fixed[kFixedMidiMacros];
};

// The configuration of a song that embeds none: SF0 "F0F000z", the cutoff; Z80..Z8F "F0F001" and 8 × x,
// the resonance; the global ones a MIDI device needs.
MidiMacros DefaultMidiMacros();
// The block at the stream's position, into macros: each macro the file holds whole is read, those it
// cuts short or leaves out keep what they had.
void ReadMidiMacros(QINPUT& stream, MidiMacros& macros);
