/*
 * Fills an instrument either from its file record or with neutral defaults for sample mode, and
 * later derives varied volumes and pans from its fields without changing them.
 */
#include "loaders/instrument.h"

#include <algorithm>

#include "io/qinput.h"
#include "loaders/record_reading.h"

namespace {

// Instrument record: bytes skipped between the fields that are kept.
constexpr int32_t kReservedAfterSampleCount = 1;
constexpr int32_t kUnusedAfterFilter = 4;  // MIDI channel, program and bank

}  // namespace

// Each read starts where the last one ended, so reads and skips must keep the record's order: 304
// bytes through the note map, then three envelopes of 82, 550 in all.
void Instrument::Load(QINPUT& stream) {
    RequireSignature(stream, "IMPI", LoadError::NotAnInstrument);
    stream.ReadBlock(fileName, sizeof fileName);
    newNoteAction = ReadU8(stream);
    duplicateCheckType = ReadU8(stream);
    duplicateCheckAction = ReadU8(stream);
    fadeOut = stream.ReadWord();
    pitchPanSeparation = static_cast<int8_t>(ReadU8(stream));
    pitchPanCenter = ReadU8(stream);
    globalVolume = ReadU8(stream);
    defaultPan = ReadU8(stream);
    randomVolume = ReadU8(stream);
    randomPan = ReadU8(stream);
    trackerVersion = stream.ReadWord();
    sampleCount = ReadU8(stream);
    stream.Seek(kReservedAfterSampleCount, 1);
    stream.ReadBlock(name, sizeof name);
    initialCutoff = ReadU8(stream);
    initialResonance = ReadU8(stream);
    stream.Seek(kUnusedAfterFilter, 1);
    for (NoteSampleEntry& entry : noteSampleMap) {
        entry.note = ReadU8(stream);
        entry.sample = ReadU8(stream);
    }
    volumeEnvelope.Load(stream);
    panningEnvelope.Load(stream);
    pitchEnvelope.Load(stream);
}

// Leaves the envelope tables alone, so they must still be empty: ValueAt looks only at the table,
// not at the flags cleared here.
void Instrument::MakeDefault(uint8_t sampleNumber) {
    fileName[0] = 0;
    name[0] = 0;
    // With bit 7 clear, neither filter value is used.
    initialCutoff = initialResonance = 0;
    newNoteAction = 0;
    duplicateCheckType = 0;
    duplicateCheckAction = 0;
    fadeOut = 0;
    pitchPanSeparation = 0;
    pitchPanCenter = 0;
    globalVolume = kMaxGlobalVolume;
    defaultPan = INSTRUMENT_PAN_UNUSED;
    randomVolume = 0;
    randomPan = 0;
    trackerVersion = 0;
    sampleCount = 1;
    for (int note = 0; note < kNoteCount; ++note) noteSampleMap[note] = {static_cast<uint8_t>(note), sampleNumber};
    for (Envelope* envelope : {static_cast<Envelope*>(&volumeEnvelope), static_cast<Envelope*>(&panningEnvelope),
                               static_cast<Envelope*>(&pitchEnvelope)}) {
        envelope->flags = 0;
        envelope->nodeCount = 0;
    }
}

int32_t Instrument::VaryVolume(uint8_t random) const {
    // >> on a negative value is an arithmetic shift on every supported compiler: a floor division.
    const int32_t d = ((int32_t(randomVolume) * (int32_t(random) - 128)) >> 6) + 1;
    // With randomVolume 100, random 255 gives d = 199 and doubles the volume, 0 gives -199 and
    // silence. At 128, d is 1, which the division drops for volumes below 199.
    const int32_t v = globalVolume + (d * int32_t(globalVolume)) / 199;
    return std::clamp<int32_t>(v, 0, kMaxGlobalVolume);
}

int32_t Instrument::VaryPan(uint8_t random, int32_t pan) const {
    // The shift rounds down: randomPan 64 gives -64 for random 0 but 63 for 255, so pan 32 becomes
    // -32 or 95 before the clamp.
    const int32_t d = (int32_t(randomPan) * (int32_t(random) - 128)) >> 7;
    return std::clamp<int32_t>(d + pan, 0, kMaxPan);
}
