#include "loaders/it_module.h"

#include <algorithm>

#include "io/qinput.h"
#include "io/quovel_exception.h"
#include "loaders/load_limits.h"

namespace {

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

void LoadInstruments(ItModule& module, QINPUT& stream, uint32_t fileSize, LoadBudget& budget) {
    if (module.insNum == 0) return;
    if (!FitsInFile(module.insNum, kInstrumentRecordBytes, fileSize)) throw QuovelException{"Not an instrument"};
    module.instruments = std::vector<Instrument>(module.insNum);
    for (uint16_t i = 0; i < module.insNum; ++i) {
        SeekWithin(stream, module.instrumentOffsets[i], fileSize);
        module.instruments[i].Load(stream);
        if (!budget.Take(TableBytes(module.instruments[i]))) throw QuovelException{"Not an instrument"};
    }
}

void LoadSamples(ItModule& module, QINPUT& stream, uint32_t fileSize, LoadBudget& budget,
                 const LoadOptions& options) {
    if (module.smpNum == 0) return;
    if (!FitsInFile(module.smpNum, kSampleHeaderBytes, fileSize)) throw QuovelException{"Not a sample"};
    module.samples = std::vector<Sample>(module.smpNum);
    for (uint16_t i = 0; i < module.smpNum; ++i) {
        Sample& sample = module.samples[i];
        SeekWithin(stream, module.sampleOffsets[i], fileSize);
        // Samples whose data overlap can claim more frames than the file holds: the budget cuts them.
        const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(budget.Left(), UINT32_MAX));
        budget.Take(sample.Load(*module.driver, stream, limit, options));
    }
}

void LoadPatterns(ItModule& module, QINPUT& stream, LoadBudget& budget) {
    if (module.patNum == 0) return;
    module.patterns = std::vector<Pattern>(module.patNum);
    for (uint16_t i = 0; i < module.patNum; ++i) {
        Pattern& pattern = module.patterns[i];
        pattern.Load(stream, static_cast<int32_t>(module.patternOffsets[i]));
        if (!budget.Take(pattern.data.size() + pattern.rowOffsets.size() * sizeof(uint32_t)))
            throw QuovelException{"Invalid pattern"};
    }
}

// Sample mode: one generated instrument per sample replaces whatever instruments were read.
void MakeSampleInstruments(ItModule& module) {
    DestroyLastFirst(module.instruments);
    module.instruments = std::vector<Instrument>(module.smpNum);
    for (uint16_t i = 0; i < module.smpNum; ++i) module.instruments[i].MakeDefault(static_cast<uint8_t>(i + 1));
}

}  // namespace

ItModule::ItModule(Driver* driverIn, QINPUT* inputIn, const LoadOptions& options) : Module(driverIn, inputIn) {
    try {
        ReadHeader();
        const uint32_t fileSize = input->Size();
        LoadBudget budget(fileSize);
        LoadInstruments(*this, *input, fileSize, budget);
        LoadSamples(*this, *input, fileSize, budget, options);
        LoadPatterns(*this, *input, budget);
        if (!(flags & IT_FLAG_INSTRUMENTS)) MakeSampleInstruments(*this);
    } catch (...) {
        ReleaseSong();
        throw;
    }
}

ItModule::~ItModule() {
    Stop();
    ReleaseSong();
}

void ItModule::ReleaseSong() {
    Free(orders);
    Free(instrumentOffsets);
    Free(sampleOffsets);
    Free(patternOffsets);
    Free(songMessage);
    DestroyLastFirst(samples);
    DestroyLastFirst(instruments);
    DestroyLastFirst(patterns);
}

const Instrument* ItModule::InstrumentAt(uint32_t number) const {
    return number >= 1 && number <= instruments.size() ? &instruments[number - 1] : nullptr;
}

const Sample* ItModule::SampleAt(uint32_t number) const {
    return number >= 1 && number <= samples.size() ? &samples[number - 1] : nullptr;
}

const Pattern* ItModule::PatternAt(uint32_t index) const {
    return index < patterns.size() ? &patterns[index] : nullptr;
}

uint8_t ItModule::OrderAt(uint32_t index) const { return index < orders.size() ? orders[index] : ORDER_END; }
