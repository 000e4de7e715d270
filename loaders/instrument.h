#pragma once

#include <cstdint>

#include "loaders/envelope.h"
#include "loaders/it_format.h"

class QINPUT;

struct NoteSampleEntry {
    uint8_t note;    // the note that actually sounds
    uint8_t sample;  // 1-based sample number, 0 = none
};

// An instrument: note map, new-note and duplicate-check behaviour, fade-out, pitch-pan, random
// variation and three envelopes.
class Instrument {
public:
    // Reads the record at the stream's position; raises "Not an instrument".
    void Load(QINPUT& stream);
    // Fills a fresh instrument so that every note plays sample number (1-based).
    void MakeDefault(uint8_t sampleNumber);
    // globalVolume with random variation, 0..128, from the low byte of one random number.
    int32_t VaryVolume(uint8_t random) const;
    // pan (0..64) with random variation, 0..64, from the low byte of one random number.
    int32_t VaryPan(uint8_t random, int32_t pan) const;

    char fileName[13] = {};
    uint8_t newNoteAction = 0;
    uint8_t duplicateCheckType = 0;
    uint8_t duplicateCheckAction = 0;
    uint16_t fadeOut = 0;
    int8_t pitchPanSeparation = 0;
    uint8_t pitchPanCenter = 0;
    uint8_t globalVolume = 0;
    uint8_t defaultPan = 0;
    uint8_t randomVolume = 0;
    uint8_t randomPan = 0;
    uint16_t trackerVersion = 0;
    uint8_t sampleCount = 0;
    char name[26] = {};
    uint8_t initialCutoff = 0;     // INSTRUMENT_FILTER_USED and 0..127
    uint8_t initialResonance = 0;  // likewise
    NoteSampleEntry noteSampleMap[kNoteCount] = {};
    VolumeEnvelope volumeEnvelope;
    PanningEnvelope panningEnvelope;
    PitchEnvelope pitchEnvelope;
};
