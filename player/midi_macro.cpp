/*
 * Expands a macro's text into bytes and reads those bytes as messages that change a filter
 * setting. MidiMacroCommand picks the macro and gathers the values, RunMidiMacro has
 * MidiMacroBytes fill a local buffer and then scans it from front to back. The result lands in the
 * channel's own filter, and no call here reaches the driver.
 */
#include "player/midi_macro.h"

#include <algorithm>

#include "loaders/midi_macros.h"
#include "player/channel.h"
#include "player/voice.h"

namespace {

constexpr uint8_t kSystemExclusive = 0xF0;
// The tracker's own message, F0 F0 kind value: the kinds that reach the filter.
constexpr uint8_t kFilterCutoffMessage = 0x00;
constexpr uint8_t kFilterResonanceMessage = 0x01;
constexpr int kFilterMessageBytes = 4;
// The realtime messages start, stop and reset: each puts the filter back at no filter, as the tracker's
// own renders show.
constexpr uint8_t kMidiStart = 0xFA;
constexpr uint8_t kMidiStop = 0xFC;
constexpr uint8_t kMidiReset = 0xFF;
constexpr uint8_t kMostMidiData = 0x7F;

// Only upper-case A to F count as digits; lower-case letters are left to the value letters and to
// c.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte a value letter stands for, or -1 for a character that is none.
int LetterValue(char c, const MacroValues& values) {
    switch (c) {
        case 'z': return values.parameter;
        case 'n': return values.note;
        case 'v': return values.velocity;
        case 'u': return values.volume;
        case 'h': return values.hostChannel;
        case 'o': return values.offset;
        case 'x': return values.pan;
        default: return -1;
    }
}

}  // namespace

int MidiMacroBytes(const MidiMacro& macro, const MacroValues& values, uint8_t (&bytes)[kMostMacroBytes]) {
    int count = 0;
    int high = -1;  // a digit waiting for its pair
    const auto emit = [&](int value) {
        // Bytes past the buffer's end are dropped, so count never exceeds kMostMacroBytes.
        if (count < kMostMacroBytes) bytes[count++] = static_cast<uint8_t>(value);
    };
    for (int i = 0; i < kMidiMacroChars && macro.text[i] != 0; ++i) {
        const char c = macro.text[i];
        const int digit = c == 'c' ? 0 : HexDigit(c);  // the MIDI channel: the first, 0
        if (digit >= 0) {
            if (high < 0) {
                high = digit;
            } else {
                emit(high * 16 + digit);
                high = -1;
            }
            continue;
        }
        const int value = LetterValue(c, values);
        // A skipped character leaves a waiting digit in place, so "F 0" still makes the one byte
        // F0.
        if (value < 0) continue;
        // The waiting digit must go out before the value to keep the text's order: "9z" with
        // parameter 0x40 makes 09 40.
        if (high >= 0) emit(high);
        high = -1;
        emit(value);
    }
    if (high >= 0) emit(high);
    return count;
}

void RunMidiMacro(const MidiMacro& macro, const MacroValues& values, FilterSetting& filter) {
    uint8_t bytes[kMostMacroBytes];
    const int count = MidiMacroBytes(macro, values, bytes);
    for (int i = 0; i < count;) {
        // Messages apply in order, so a cutoff set after a reset byte stands, while one set before
        // it is lost.
        if (bytes[i] == kMidiStart || bytes[i] == kMidiStop || bytes[i] == kMidiReset) filter = kUnfiltered;
        // The length test comes first, so that the reads up to i + 3 stay within the bytes made.
        if (i + kFilterMessageBytes > count || bytes[i] != kSystemExclusive || bytes[i + 1] != kSystemExclusive) {
            ++i;
            continue;
        }
        const uint8_t kind = bytes[i + 2], value = bytes[i + 3];
        // A z in a fixed macro is 0x80 or more, so as a value it leaves the filter unchanged.
        if (value <= kMostMidiData) {
            if (kind == kFilterCutoffMessage) filter.cutoff = value;
            if (kind == kFilterResonanceMessage) filter.resonance = value;
        }
        // Skipping the whole message keeps its kind and value from being taken for messages
        // themselves, such as a value of FF for a reset.
        i += kFilterMessageBytes;
    }
}

void MidiMacroCommand(Channel& channel, int32_t ch, const Voice* voice, const MidiMacros& macros, uint8_t parameter) {
    constexpr uint8_t kFirstFixedMacro = 0x80;
    // The mask keeps the parametric index within 0..15; parameter 0x80 runs fixed macro 0 and 0xFF
    // runs 127.
    const MidiMacro& macro = parameter < kFirstFixedMacro ? macros.parametric[channel.macroSelected & 15]
                                                          : macros.fixed[parameter - kFirstFixedMacro];
    // Doubling a volume of 64 gives 128, one more than a data byte holds, so it becomes 127.
    const auto data = [](int32_t value) { return static_cast<uint8_t>(std::clamp<int32_t>(value, 0, kMostMidiData)); };
    const MacroValues values{parameter,
                             data(channel.note),
                             data(2 * channel.volume),
                             data(voice != nullptr ? voice->finalVolume / 2 : 0),
                             static_cast<uint8_t>(ch),
                             static_cast<uint8_t>(channel.sampleOffset >> 8),
                             data(2 * channel.pan)};
    RunMidiMacro(macro, values, channel.filter);
}
