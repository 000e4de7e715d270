#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "loaders/instrument.h"
#include "loaders/it_format.h"
#include "loaders/load_options.h"
#include "loaders/midi_macros.h"
#include "loaders/pattern.h"
#include "loaders/sample.h"

class Driver;
class QINPUT;

// What the loader builds from an IT file and playback only reads: the header with its order list and
// offset tables, the instruments, the samples (whose data the driver keeps) and the patterns.
class Song {
public:
    // Reads the whole song in the file's order: header, instruments, samples, patterns, then the
    // generated instruments of sample mode. Raises QuovelException; on failure nothing of the song
    // remains.
    Song(Driver& driver, QINPUT& stream, const LoadOptions& options);
    ~Song();
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;

    // The header, the order list and the offset tables; prints the summary where options.summary says.
    void ReadHeader(QINPUT& stream, const LoadOptions& options);
    // Frees everything read from the file; the samples give their data back to the driver.
    void ReleaseSong();

    // Bounds-checked access to the records; null (or ORDER_END) for numbers outside the arrays.
    const Instrument* InstrumentAt(uint32_t number) const;  // 1-based, 0 = none
    const Sample* SampleAt(uint32_t number) const;          // 1-based, 0 = none
    const Pattern* PatternAt(uint32_t index) const;         // 0-based
    uint8_t OrderAt(uint32_t index) const;                  // ORDER_END past the list
    bool UsesInstruments() const { return (flags & IT_FLAG_INSTRUMENTS) != 0; }

    const char* formatName = nullptr;

    // Header.
    char songName[26] = {};
    uint16_t ordNum = 0;
    uint16_t insNum = 0;
    uint16_t smpNum = 0;
    uint16_t patNum = 0;
    uint16_t createdWithVersion = 0;
    uint16_t compatibleVersion = 0;
    uint16_t flags = 0;
    uint16_t special = 0;
    uint8_t initialGlobalVolume = 0;
    uint8_t mixVolume = 0;
    uint8_t initialSpeed = 0;
    uint8_t initialTempo = 0;
    uint8_t panSeparation = 0;
    uint16_t messageLength = 0;
    uint32_t messageOffset = 0;
    uint8_t initialChannelPan[kChannelCount] = {};
    uint8_t initialChannelVolume[kChannelCount] = {};
    std::vector<uint8_t> orders;
    std::vector<uint32_t> instrumentOffsets;
    std::vector<uint32_t> sampleOffsets;
    std::vector<uint32_t> patternOffsets;
    std::vector<uint8_t> songMessage;
    // The file's own when it embeds them (special bit 3), else the default ones.
    MidiMacros midiMacros = DefaultMidiMacros();

    // Records.
    std::vector<Instrument> instruments;
    // The names of the instruments as stored, kept in sample mode too, where composers still write in them.
    std::vector<std::array<char, sizeof Instrument::name>> instrumentNames;
    std::vector<Sample> samples;
    std::vector<Pattern> patterns;
    // One more than the highest pattern channel that a cell of any pattern fills: the channels past it
    // never hold an event, so playback leaves them as they start.
    int32_t channelsUsed = 0;
};
