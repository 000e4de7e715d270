#pragma once

// A small writer of Impulse Tracker files for tests: a song is described with plain structs whose
// defaults make a valid file, and BuildItFile lays the records out and computes every offset. Fields
// held in std::optional override what the writer would compute, so a test can build a hostile file
// that shows exactly the bytes that matter.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "io/qinput.h"
#include "loaders/it_format.h"

struct ItEnvelopeNode {
    uint8_t value = 0;  // unsigned for volume, two's complement for panning and pitch
    uint16_t tick = 0;
};

struct ItEnvelope {
    uint8_t flags = 0;  // ENVELOPE_ON / ENVELOPE_LOOP / ENVELOPE_SUSTAIN
    std::optional<uint8_t> nodeCount;  // default: nodes.size()
    uint8_t loopBegin = 0;
    uint8_t loopEnd = 0;
    uint8_t sustainBegin = 0;
    uint8_t sustainEnd = 0;
    std::vector<ItEnvelopeNode> nodes;  // at most 25 are written; the rest of the 25 are zero
};

struct ItNoteMapEntry {
    uint8_t note = 0;
    uint8_t sample = 0;
};

struct ItInstrument {
    std::string signature = "IMPI";
    std::string fileName;
    uint8_t newNoteAction = 0;
    uint8_t duplicateCheckType = 0;
    uint8_t duplicateCheckAction = 0;
    uint16_t fadeOut = 0;
    int8_t pitchPanSeparation = 0;
    uint8_t pitchPanCenter = 60;
    uint8_t globalVolume = 128;
    uint8_t defaultPan = 0x80 | 32;  // bit 7 set: pan not used
    uint8_t randomVolume = 0;
    uint8_t randomPan = 0;
    uint16_t trackerVersion = 0x214;
    uint8_t sampleCount = 1;
    std::string name;
    uint8_t initialCutoff = 0;     // bit 7 set: used
    uint8_t initialResonance = 0;  // likewise
    std::array<ItNoteMapEntry, 120> noteMap = DefaultNoteMap(1);
    ItEnvelope volumeEnvelope;
    ItEnvelope panningEnvelope;
    ItEnvelope pitchEnvelope;

    // Every note plays itself on sample number `sample`.
    static std::array<ItNoteMapEntry, 120> DefaultNoteMap(uint8_t sample);
};

struct ItSample {
    std::string signature = "IMPS";
    std::string fileName;
    uint8_t globalVolume = 64;
    uint8_t flags = 0x01;  // storage flags (SAMPLE_HEADER_*); 0x01: the header has data
    uint8_t defaultVolume = 64;
    std::string name;
    uint8_t convertFlags = 0x01;  // bit 0: signed
    uint8_t defaultPan = 32;
    std::optional<uint32_t> length;  // default: data bytes / bytes per frame
    uint32_t loopBegin = 0;
    uint32_t loopEnd = 0;
    uint32_t c5Speed = 8363;
    uint32_t sustainBegin = 0;
    uint32_t sustainEnd = 0;
    std::optional<uint32_t> dataOffset;  // default: where the writer puts `data`
    uint8_t vibratoSpeed = 0;
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;
    uint8_t vibratoWaveform = 0;
    std::vector<uint8_t> data;  // raw bytes as stored in the file
};

// A cell for the writer to pack; a negative field is absent. command and parameter go together:
// the command bit is set when command is not negative (parameter then defaults to 0).
struct ItCell {
    int row = 0;
    int channel = 0;  // 0..63
    int note = -1;
    int instrument = -1;
    int volume = -1;
    int command = -1;
    int parameter = -1;
};

struct ItPattern {
    uint16_t rowCount = 64;
    // Packed by the writer: every cell with a new mask byte, rows in order, channels as given.
    std::vector<ItCell> cells;
    // When set, written as the packed rows instead of `cells` (for tests of the packing itself).
    std::optional<std::vector<uint8_t>> packedRows;
    std::optional<uint16_t> packedLength;  // default: the size of the packed rows
};

struct ItSong {
    std::string signature = "IMPM";
    std::string name = "test song";  // at most 26 bytes are written
    std::optional<uint16_t> ordNum;  // default: orders.size(); likewise for the other three counts
    std::optional<uint16_t> insNum;
    std::optional<uint16_t> smpNum;
    std::optional<uint16_t> patNum;
    uint16_t createdWithVersion = 0x214;
    uint16_t compatibleVersion = 0x200;
    bool useInstruments = false;  // header flag 0x04
    uint16_t otherFlags = 0x01;   // the remaining header flag bits (stereo)
    uint16_t special = 0;         // bit 0 is set by the writer when message is not empty
    uint8_t globalVolume = 128;
    uint8_t mixVolume = 48;
    uint8_t speed = 6;
    uint8_t tempo = 125;
    uint8_t panSeparation = 128;
    // Written right after the offset tables: an edit history and the MIDI macros, as special says.
    std::vector<uint8_t> afterTables;
    std::vector<uint8_t> message;
    std::optional<uint16_t> messageLength;  // default: message.size()
    std::optional<uint32_t> messageOffset;  // default: where the writer puts the message
    std::array<uint8_t, 64> channelPan = Filled(32);
    std::array<uint8_t, 64> channelVolume = Filled(64);
    std::vector<uint8_t> orders = {0, 255};
    std::vector<ItInstrument> instruments;
    std::vector<ItSample> samples;
    std::vector<ItPattern> patterns;
    // Offset table entries in place of the computed ones (index -> offset); a missing index is computed.
    std::vector<std::optional<uint32_t>> instrumentOffsets;
    std::vector<std::optional<uint32_t>> sampleOffsets;
    std::vector<std::optional<uint32_t>> patternOffsets;

    static std::array<uint8_t, 64> Filled(uint8_t value);
};

// Where BuildItFile placed each part (file positions).
struct ItLayout {
    uint32_t orderList = 0;
    uint32_t offsetTables = 0;
    uint32_t message = 0;
    std::vector<uint32_t> instruments;
    std::vector<uint32_t> samples;
    std::vector<uint32_t> patterns;
    std::vector<uint32_t> sampleData;
};

// The writer lays an instrument record out in the 554 bytes the tracker gives it: the 550 that are
// read and 4 of padding.
constexpr uint32_t kWrittenInstrumentBytes = kInstrumentRecordBytes + 4;

std::vector<uint8_t> BuildItFile(const ItSong& song, ItLayout* layout = nullptr);

// Takes the notes (note, instrument and volume) out of the cells of the channels in mask (bit ch for
// channel ch), keeping their commands: the song as muting those channels must sound.
void TakeOutNotes(ItSong& song, uint64_t mask);

// The single records, for tests that load one record straight from a stream.
std::vector<uint8_t> BuildEnvelopeRecord(const ItEnvelope& envelope);
std::vector<uint8_t> BuildInstrumentRecord(const ItInstrument& instrument);
std::vector<uint8_t> BuildSampleHeader(const ItSample& sample, uint32_t dataOffset);
// A pattern that packs small and decodes to the largest: on row 0 every channel ch gives note 60,
// instrument ch+1, volume 64 and command 1 with parameter ch; row 1 switches every channel to mask 0xF0
// (all remembered); rows 2 to 199 repeat that with one channel byte each.
ItPattern DenseItPattern();
// The 8-byte pattern header and the packed rows.
std::vector<uint8_t> BuildPatternRecord(const ItPattern& pattern);
// Packs cells the plain way: one entry with a new mask byte per cell; rows 0..rowCount-1.
std::vector<uint8_t> PackCells(const std::vector<ItCell>& cells, uint16_t rowCount);

// The width-change records a compression wrote, by the width they were read at, and its blocks.
struct CompressionCounts {
    int belowSeven = 0;  // widths 1..6: the value 1 << (w - 1), then the new width in 3 or 4 bits
    int middle = 0;      // widths 7..8 (7..16 for 16-bit samples): a value just below the top of the range
    int top = 0;         // width 9 (17): a value with its top bit set
    int blocks = 0;
};

// One channel's values as the blocks of a compressed sample (storage flag 0x08): each block a 16-bit
// byte count and the bit stream of at most 32768 values (16384 for 16-bit samples). values are
// signed, -128..127 for an 8-bit sample; twiceSummed writes for the second variant (conversion flag
// 0x04). The width is changed by the record that the current width reads: widened for a value that
// needs it; narrowed to what the next narrowAfter values need, when that is narrower. With the default
// of 1 every value is written at the narrowest width that holds it; a larger one changes the width
// less often, as an encoder that weighs the cost of a change does.
std::vector<uint8_t> CompressSampleChannel(const std::vector<int16_t>& values, bool sixteenBit, bool twiceSummed,
                                           CompressionCounts* counts = nullptr, uint32_t narrowAfter = 1);

// A sample with data whose values are stored compressed: the storage flags say compressed (and 16-bit,
// and stereo when right is given, its run of blocks following the left's), the conversion flags signed
// (and the second variant), and the length is the left's frames.
ItSample CompressedItSample(const std::vector<int16_t>& left, bool sixteenBit, bool twiceSummed,
                            const std::vector<int16_t>* right = nullptr);

// Bytes opened as a standard I/O file and wrapped in a QINPUT_FP. A temporary file is used rather than
// a memory stream so that seeks past the end behave as they do on a real module file. The stream is
// set to little-endian, as ItTest would set it.
class MemoryStream {
public:
    explicit MemoryStream(const std::vector<uint8_t>& bytes);
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    QINPUT_FP& Stream() { return *input; }
    FILE* File() const { return file; }

private:
    FILE* file = nullptr;
    std::optional<QINPUT_FP> input;
};
