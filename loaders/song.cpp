#include "loaders/song.h"

#include <algorithm>
#include <cstring>

#include "io/qinput.h"
#include "loaders/load_error.h"
#include "loaders/load_limits.h"
#include "loaders/record_reading.h"
#include "loaders/song_summary.h"

namespace {

// The header's fields between those that are kept: the row highlight after the song name, the pitch
// wheel depth after the pan separation, and a reserved word after the message offset.
constexpr int32_t kRowHighlightBytes = 2;
constexpr int32_t kPitchWheelBytes = 1;
constexpr int32_t kReservedBytes = 4;

void ReadOffsets(QINPUT& stream, std::vector<uint32_t>& table, uint16_t count) {
    table.resize(count);
    if (count != 0) stream.ReadDwords(table.data(), count);
}

// Gives a buffer's memory back (clear alone keeps the capacity).
template <typename T>
void Free(std::vector<T>& buffer) {
    std::vector<T>().swap(buffer);
}

// Destroys the elements the last first, as arrays of records are destroyed, then frees the array.
template <typename T>
void DestroyLastFirst(std::vector<T>& records) {
    while (!records.empty()) records.pop_back();
    Free(records);
}

// An offset beyond the file is taken as the file's end, so that the record read there comes out
// short and fails its signature test instead of the seek failing and leaving the stream elsewhere.
void SeekWithin(QINPUT& stream, uint32_t offset, uint32_t fileSize) {
    stream.Seek(static_cast<int32_t>(std::min(offset, fileSize)), 0);
}

uint64_t TableBytes(const Instrument& instrument) {
    return instrument.volumeEnvelope.table.size() + instrument.panningEnvelope.table.size() +
           instrument.pitchEnvelope.table.size() * sizeof(int16_t);
}

// Records lie side by side in a well-formed file, so a count whose records cannot fit in the file
// is refused before the array is taken.
bool FitsInFile(uint16_t count, uint32_t recordBytes, uint32_t fileSize) {
    return uint64_t(count) * recordBytes <= fileSize;
}

void LoadInstruments(Song& song, QINPUT& stream, uint32_t fileSize, LoadBudget& budget) {
    if (song.insNum == 0) return;
    if (!FitsInFile(song.insNum, kInstrumentRecordBytes, fileSize)) RaiseLoadError(LoadError::NotAnInstrument);
    song.instruments = std::vector<Instrument>(song.insNum);
    song.instrumentNames.resize(song.insNum);
    for (uint16_t i = 0; i < song.insNum; ++i) {
        SeekWithin(stream, song.instrumentOffsets[i], fileSize);
        song.instruments[i].Load(stream);
        std::copy(std::begin(song.instruments[i].name), std::end(song.instruments[i].name),
                  song.instrumentNames[i].begin());
        budget.Take(TableBytes(song.instruments[i]), LoadError::LoadBudgetByInstruments);
    }
}

void LoadSamples(Song& song, Driver& driver, QINPUT& stream, uint32_t fileSize, LoadBudget& budget,
                 const LoadOptions& options) {
    if (song.smpNum == 0) return;
    if (!FitsInFile(song.smpNum, kSampleHeaderBytes, fileSize)) RaiseLoadError(LoadError::NotASample);
    song.samples = std::vector<Sample>(song.smpNum);
    for (uint16_t i = 0; i < song.smpNum; ++i) {
        Sample& sample = song.samples[i];
        SeekWithin(stream, song.sampleOffsets[i], fileSize);
        // Samples whose data overlap can claim more frames than the file holds: the budget cuts them.
        const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(budget.Left(), UINT32_MAX));
        budget.Spend(sample.Load(driver, stream, limit, options), LoadError::LoadBudgetBySamples);
    }
}

void LoadPatterns(Song& song, QINPUT& stream, LoadBudget& budget, const LoadOptions& options) {
    if (song.patNum == 0) return;
    song.patterns = std::vector<Pattern>(song.patNum);
    const uint16_t fewestRows = options.fullFormat ? kFullFormatMinPatternRows : kMinPatternRows;
    for (uint16_t i = 0; i < song.patNum; ++i) {
        song.patterns[i].Load(stream, static_cast<int32_t>(song.patternOffsets[i]), budget, fewestRows);
        song.channelsUsed = std::max(song.channelsUsed, song.patterns[i].ChannelsUsed());
    }
}

// Sample mode: one generated instrument per sample replaces whatever instruments were read.
void MakeSampleInstruments(Song& song) {
    DestroyLastFirst(song.instruments);
    song.instruments = std::vector<Instrument>(song.smpNum);
    for (uint16_t i = 0; i < song.smpNum; ++i) song.instruments[i].MakeDefault(static_cast<uint8_t>(i + 1));
}

// The MIDI macros after the offset tables and the edit history, when the song embeds them. An edit
// history whose count runs past the file leaves no room for them: the defaults stay.
void ReadMidiMacroBlock(Song& song, QINPUT& stream) {
    if (!(song.special & IT_SPECIAL_MIDI_MACROS)) return;
    uint64_t at = uint64_t(stream.Tell());
    if (song.special & IT_SPECIAL_EDIT_HISTORY) {
        if (at + 2 > stream.Size()) return;
        at += 2 + uint64_t(stream.ReadWord()) * kEditHistoryEntryBytes;
        if (at >= stream.Size()) return;
        stream.Seek(static_cast<int32_t>(at), 0);
    }
    ReadMidiMacros(stream, song.midiMacros);
}

}  // namespace

Song::Song(Driver& driver, QINPUT& stream, const LoadOptions& options) {
    try {
        ReadHeader(stream, options);
        const uint32_t fileSize = stream.Size();
        LoadBudget budget(fileSize);
        LoadInstruments(*this, stream, fileSize, budget);
        LoadSamples(*this, driver, stream, fileSize, budget, options);
        LoadPatterns(*this, stream, budget, options);
        if (!UsesInstruments()) MakeSampleInstruments(*this);
    } catch (...) {
        ReleaseSong();
        throw;
    }
}

Song::~Song() { ReleaseSong(); }

void Song::ReadHeader(QINPUT& stream, const LoadOptions& options) {
    formatName = "Impulse Tracker";
    stream.littleEndian = 1;
    stream.Rewind();
    char signature[4];
    stream.ReadBlock(signature, sizeof signature);
    if (std::memcmp(signature, "IMPI", sizeof signature) == 0)
        RaiseLoadError(LoadError::OldImpulseFormat);
    if (std::memcmp(signature, "ziRC", sizeof signature) == 0) RaiseLoadError(LoadError::CompressedModule);
    stream.ReadBlock(songName, sizeof songName);
    stream.Seek(kRowHighlightBytes, 1);
    ordNum = stream.ReadWord();
    insNum = stream.ReadWord();
    smpNum = stream.ReadWord();
    patNum = stream.ReadWord();
    createdWithVersion = stream.ReadWord();
    compatibleVersion = stream.ReadWord();
    if (compatibleVersion < kOldestCompatibleVersion)
        RaiseLoadError(LoadError::OldInstrumentFormat);
    flags = stream.ReadWord();
    special = stream.ReadWord();
    initialGlobalVolume = ReadU8(stream);
    mixVolume = ReadU8(stream);
    initialSpeed = ReadU8(stream);
    initialTempo = ReadU8(stream);
    panSeparation = ReadU8(stream);
    stream.Seek(kPitchWheelBytes, 1);
    messageLength = stream.ReadWord();
    messageOffset = stream.ReadDword();
    stream.Seek(kReservedBytes, 1);
    stream.ReadBlock(initialChannelPan, sizeof initialChannelPan);
    stream.ReadBlock(initialChannelVolume, sizeof initialChannelVolume);

    // The file must hold the whole order list and all three offset tables; testing this before the
    // buffers are taken is the same test as an end of file met while reading them.
    const uint64_t tablesEnd = kItHeaderBytes + uint64_t(ordNum) + 4 * (uint64_t(insNum) + smpNum + patNum);
    if (tablesEnd > stream.Size()) RaiseLoadError(LoadError::HeaderTooShort);
    orders.resize(ordNum);
    if (ordNum != 0) stream.ReadBlock(orders.data(), ordNum);
    ReadOffsets(stream, instrumentOffsets, insNum);
    ReadOffsets(stream, sampleOffsets, smpNum);
    ReadOffsets(stream, patternOffsets, patNum);
    ReadMidiMacroBlock(*this, stream);

    if (special & IT_SPECIAL_MESSAGE) {
        // Read unchecked, as stored; the part of a message outside the file reads as zeros.
        stream.Seek(static_cast<int32_t>(std::min(messageOffset, stream.Size())), 0);
        songMessage.resize(messageLength);
        if (messageLength != 0) stream.ReadBlock(songMessage.data(), messageLength);
    }
    if (options.summary != nullptr) PrintSongSummary(options.summary, songName, ordNum, insNum, smpNum);
}

void Song::ReleaseSong() {
    Free(orders);
    Free(instrumentOffsets);
    Free(sampleOffsets);
    Free(patternOffsets);
    Free(songMessage);
    DestroyLastFirst(samples);
    DestroyLastFirst(instruments);
    Free(instrumentNames);
    DestroyLastFirst(patterns);
}

const Instrument* Song::InstrumentAt(uint32_t number) const {
    return number >= 1 && number <= instruments.size() ? &instruments[number - 1] : nullptr;
}

const Sample* Song::SampleAt(uint32_t number) const {
    return number >= 1 && number <= samples.size() ? &samples[number - 1] : nullptr;
}

const Pattern* Song::PatternAt(uint32_t index) const { return index < patterns.size() ? &patterns[index] : nullptr; }

uint8_t Song::OrderAt(uint32_t index) const { return index < orders.size() ? orders[index] : ORDER_END; }
