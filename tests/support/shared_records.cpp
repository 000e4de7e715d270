/*
 * Builds module files in which many table entries lead to the same record. SharedRecords first has
 * BuildItFile write a normal file with at most one record of each kind, then copies it with wider
 * offset tables and corrects the counts and the positions that moved. The other public functions
 * make samples and patterns that can be passed to it as the shared record.
 */
#include "support/shared_records.h"

#include <algorithm>

#include "loaders/it_format.h"

namespace {

// One record of each kind that is asked for: the instrument with the longest envelopes, the sample,
// the pattern.
ItSong OneOfEach(bool instrument, const ItSample* sample, const ItPattern* pattern) {
    ItSong song;
    song.useInstruments = instrument;
    if (instrument) {
        ItInstrument longest;
        longest.volumeEnvelope.flags = 0x01;
        // Each node is a value and a tick, so the two span ticks 0 to 65535, the most a 16-bit
        // tick can hold.
        longest.volumeEnvelope.nodes = {{64, 0}, {0, 0xFFFF}};
        longest.pitchEnvelope.flags = 0x01;
        longest.pitchEnvelope.nodes = {{0, 0}, {0, 0xFFFF}};
        longest.panningEnvelope = longest.pitchEnvelope;
        song.instruments = {longest};
    }
    if (sample) song.samples = {*sample};
    if (pattern) song.patterns = {*pattern};
    return song;
}

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    // Little-endian, low byte first. at() throws when a position lies outside the file instead of
    // writing past the buffer.
    bytes.at(at) = uint8_t(value);
    bytes.at(at + 1) = uint8_t(value >> 8);
}

void PutDword(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    PutWord(bytes, at, value & 0xFFFF);
    PutWord(bytes, at + 2, value >> 16);
}

// Header field positions and the sample header's data offset, as the loader reads them.
constexpr size_t kInsNumAt = 34, kSmpNumAt = 36, kPatNumAt = 38, kSampleDataOffsetAt = 72;

}  // namespace

ItSample SampleClaiming(uint32_t length) {
    ItSample sample;
    sample.data.assign(64, 0x40);
    // Set apart from the data, so the claim can be far larger than the 64 bytes present.
    sample.length = length;
    return sample;
}

ItPattern DensestPattern() {
    ItPattern dense;
    dense.rowCount = 200;
    // 200 * 64 gives 12,800 cells.
    for (int row = 0; row < 200; ++row)
        for (int channel = 0; channel < 64; ++channel) dense.cells.push_back({row, channel, 60, 1, 64, 1, 1});
    return dense;
}

ItPattern PackedBytesOfNothing(size_t entries) {
    ItPattern pattern;
    pattern.rowCount = 32;
    std::vector<uint8_t> rows;
    for (size_t entry = 0; entry < entries; ++entry) rows.insert(rows.end(), {0x81, 0x00});
    // A zero byte ends a row, so all the entries belong to the first one; 3 entries make 7 bytes.
    rows.push_back(0);
    pattern.packedRows = rows;
    return pattern;
}

ItSample CompressedStereoWithoutRight(size_t frames) {
    std::vector<int16_t> wave(frames);
    // Spreads values over -100 to 99: -100, 19, -62 and so on. The subtraction wraps in unsigned
    // size_t, and the cast to int16_t brings the negative value back.
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = int16_t(i * 7919 % 200 - 100);
    ItSample sample = CompressedItSample(wave, false, false);
    // Added only after the compression, so the header promises a second channel that the data does
    // not have.
    sample.flags |= SAMPLE_HEADER_STEREO;
    return sample;
}

std::vector<uint8_t> SharedRecords(size_t instruments, size_t samples, size_t patterns, const ItSample& shared,
                                   const ItPattern& sharedPattern) {
    ItLayout layout;
    const std::vector<uint8_t> single = BuildItFile(
        OneOfEach(instruments > 0, samples > 0 ? &shared : nullptr, patterns > 0 ? &sharedPattern : nullptr), &layout);
    const size_t singleEntries = layout.instruments.size() + layout.samples.size() + layout.patterns.size();
    const size_t tablesEnd = layout.offsetTables + 4 * singleEntries;
    // How far everything behind the tables moves, at 4 bytes per added entry. For 1000
    // instruments, 1 sample and 1 pattern, the single file has 3 entries, so the shift is 4 *
    // (1002 - 3) = 3996.
    const uint32_t shift = uint32_t(4 * (instruments + samples + patterns - singleEntries));
    std::vector<uint8_t> bytes(single.begin(), single.begin() + ptrdiff_t(layout.offsetTables));
    bytes.resize(bytes.size() + 4 * (instruments + samples + patterns));
    size_t entry = layout.offsetTables;
    // Each entry gets the same moved position. at(0) is reached only for a kind whose count is
    // above 0, which is when the single file was asked for its record.
    for (size_t i = 0; i < instruments; ++i, entry += 4) PutDword(bytes, entry, layout.instruments.at(0) + shift);
    for (size_t i = 0; i < samples; ++i, entry += 4) PutDword(bytes, entry, layout.samples.at(0) + shift);
    for (size_t i = 0; i < patterns; ++i, entry += 4) PutDword(bytes, entry, layout.patterns.at(0) + shift);
    bytes.insert(bytes.end(), single.begin() + ptrdiff_t(tablesEnd), single.end());
    PutWord(bytes, kInsNumAt, uint32_t(instruments));
    PutWord(bytes, kSmpNumAt, uint32_t(samples));
    PutWord(bytes, kPatNumAt, uint32_t(patterns));
    // The sample header itself holds a file position, that of its data, so it has to move along
    // with the tables' entries.
    if (samples > 0) PutDword(bytes, layout.samples.at(0) + shift + kSampleDataOffsetAt, layout.sampleData.at(0) + shift);
    // The max keeps resize from cutting off a file that is already longer.
    bytes.resize(std::max<size_t>(bytes.size(), instruments * kInstrumentRecordBytes + samples * kSampleHeaderBytes));
    return bytes;
}
