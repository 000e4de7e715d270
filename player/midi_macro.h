#pragma once

#include <cstdint>

#include "player/filter_settings.h"

struct Channel;
struct MidiMacro;
struct MidiMacros;
struct Voice;

// What a macro's letters stand for when Zxx runs it: z the command's parameter, n the channel's last
// note, v its note's velocity, u its voice's volume, h the pattern channel, o the last sample offset's
// parameter, x the pan; c is the MIDI channel's nibble. Values are MIDI data, 0..127 but for z.
struct MacroValues {
    uint8_t parameter;
    uint8_t note;
    uint8_t velocity;
    uint8_t volume;
    uint8_t hostChannel;
    uint8_t offset;
    uint8_t pan;
};

// Most bytes a macro can make: one a character.
constexpr int kMostMacroBytes = 32;

// The bytes a macro's text makes with the values: each pair of hex digits a byte, each value letter a
// byte of its own (a lone digit before it a byte too), c the low nibble of the byte it ends; other
// characters are skipped. Returns how many, at most kMostMacroBytes.
int MidiMacroBytes(const MidiMacro& macro, const MacroValues& values, uint8_t (&bytes)[kMostMacroBytes]);

// Runs a macro on the channel's filter: of the messages its bytes make, F0 F0 00 v sets the cutoff and
// F0 F0 01 v the resonance (v below 128), the realtime start, stop and reset (FA, FC, FF) put it back at
// no filter; every other message is read and changes nothing here.
void RunMidiMacro(const MidiMacro& macro, const MacroValues& values, FilterSetting& filter);

// Zxx on channel ch: Z00..Z7F run the parametric macro the channel's SFx chose, with z the parameter;
// Z80..ZFF the fixed macro of parameter - 128. voice is the channel's foreground voice, or null.
void MidiMacroCommand(Channel& channel, int32_t ch, const Voice* voice, const MidiMacros& macros, uint8_t parameter);
