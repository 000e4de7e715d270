/*
 * Fills a macro set with defaults and overwrites macros from a stream. Reading goes global,
 * parametric, fixed, and stops when no whole macro is left, so the set must hold valid texts
 * beforehand.
 */
#include "loaders/midi_macros.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "io/qinput.h"

namespace {

void SetText(MidiMacro& macro, const char* text) {
    // Clearing first and copying at most 31 characters keeps a terminating 0 in the field.
    std::memset(macro.text, 0, sizeof macro.text);
    std::memcpy(macro.text, text, std::min(std::strlen(text), sizeof macro.text - 1));
}

}  // namespace

MidiMacros DefaultMidiMacros() {
    MidiMacros macros;
    std::memset(&macros, 0, sizeof macros);
    static const char* const kGlobal[kGlobalMidiMacros] = {"FF", "FC", "", "9c n v", "9c n 0", "", "", "", "Cc p"};
    for (int i = 0; i < kGlobalMidiMacros; ++i) SetText(macros.global[i], kGlobal[i]);
    SetText(macros.parametric[0], "F0F000z");
    // Z80..Z8F: resonance 0, 8, .., 120.
    constexpr int kResonanceMacros = 16;
    for (int i = 0; i < kResonanceMacros; ++i) {
        char text[kMidiMacroChars];
        // For example, i = 15 gives 120, so the text is "F0F00178".
        std::snprintf(text, sizeof text, "F0F001%02X", 8 * i);
        SetText(macros.fixed[i], text);
    }
    return macros;
}

void ReadMidiMacros(QINPUT& stream, MidiMacros& macros) {
    const int64_t at = stream.Tell();
    const int64_t size = stream.Size();
    // With 100 bytes left this is 3, and the last 4 bytes stay unread; a position outside the
    // stream gives 0.
    int64_t whole = at >= 0 && at < size ? (size - at) / kMidiMacroChars : 0;
    MidiMacro* const all[] = {macros.global, macros.parametric, macros.fixed};
    const int counts[] = {kGlobalMidiMacros, kParametricMidiMacros, kFixedMidiMacros};
    for (int group = 0; group < 3; ++group)
        for (int i = 0; i < counts[group] && whole > 0; ++i, --whole)
            stream.ReadBlock(all[group][i].text, kMidiMacroChars);
}
