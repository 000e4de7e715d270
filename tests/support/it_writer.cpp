/*
 * Turns plain descriptions of songs, samples and patterns into the bytes of IT files, and can
 * write deliberately wrong counts, lengths and offsets through optional overrides. BuildItFile
 * lays out the whole file from the record builders, reserving room for offsets it learns only
 * later and patching them in. A separate encoder produces compressed sample data, and MemoryStream
 * presents finished bytes to the loaders as an open file.
 */
#include "support/it_writer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "loaders/sample.h"
#include "platform/temporary_file.h"

namespace {

// Appends to a vector that the caller owns and that must outlive the writer. The vector's size is
// the write position, which is why callers can mix these calls with Position and PatchDword.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& outIn) : out(outIn) {}
    // Higher bits are dropped, so a count of 256 is written as 0.
    void Byte(uint32_t value) { out.push_back(static_cast<uint8_t>(value)); }
    // Low byte first: 0x0410 becomes 10 04.
    void Word(uint32_t value) {
        Byte(value & 0xFF);
        Byte((value >> 8) & 0xFF);
    }
    void Dword(uint32_t value) {
        Word(value & 0xFFFF);
        Word(value >> 16);
    }
    // Exactly width bytes: the text cut or padded with 0.
    void Text(const std::string& text, size_t width) {
        for (size_t i = 0; i < width; ++i) Byte(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
    void Bytes(const std::vector<uint8_t>& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
    void Zeros(size_t count) { out.insert(out.end(), count, 0); }

private:
    std::vector<uint8_t>& out;
};

uint32_t BytesPerFrame(const ItSample& sample) { return (sample.flags & 0x02) ? 2 : 1; }

// Counted in frames, not bytes: 512 bytes of 16-bit data are 256 frames. An explicit length wins
// even if the data does not match it.
uint32_t SampleLength(const ItSample& sample) {
    return sample.length ? *sample.length : static_cast<uint32_t>(sample.data.size() / BytesPerFrame(sample));
}

// Overwrites four bytes that must already exist; it does not grow the vector.
void PatchDword(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Position(const std::vector<uint8_t>& bytes) { return static_cast<uint32_t>(bytes.size()); }

// The override list may be shorter than the records, or hold gaps; in both cases the computed
// offset is used.
template <typename T>
uint32_t OffsetOr(const std::vector<std::optional<T>>& overrides, size_t index, uint32_t computed) {
    return index < overrides.size() && overrides[index] ? *overrides[index] : computed;
}

}  // namespace

// Each note plays at its own pitch, with the same sample for the whole keyboard.
std::array<ItNoteMapEntry, 120> ItInstrument::DefaultNoteMap(uint8_t sample) {
    std::array<ItNoteMapEntry, 120> map;
    for (size_t i = 0; i < map.size(); ++i) map[i] = {static_cast<uint8_t>(i), sample};
    return map;
}

std::array<uint8_t, 64> ItSong::Filled(uint8_t value) {
    std::array<uint8_t, 64> values;
    values.fill(value);
    return values;
}

// The record has a fixed size: 6 bytes of header, 25 nodes of 3 bytes and 1 closing byte, 82 in
// all. Missing nodes are filled with default ones and nodes past 25 are dropped, but the count
// byte follows the override or the vector's size.
std::vector<uint8_t> BuildEnvelopeRecord(const ItEnvelope& envelope) {
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.Byte(envelope.flags);
    w.Byte(envelope.nodeCount ? *envelope.nodeCount : envelope.nodes.size());
    w.Byte(envelope.loopBegin);
    w.Byte(envelope.loopEnd);
    w.Byte(envelope.sustainBegin);
    w.Byte(envelope.sustainEnd);
    for (size_t i = 0; i < 25; ++i) {
        const ItEnvelopeNode node = i < envelope.nodes.size() ? envelope.nodes[i] : ItEnvelopeNode{};
        w.Byte(node.value);
        w.Word(node.tick);
    }
    w.Byte(0);
    return bytes;
}

std::vector<uint8_t> BuildInstrumentRecord(const ItInstrument& instrument) {
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.Text(instrument.signature, 4);
    w.Text(instrument.fileName, 13);
    w.Byte(instrument.newNoteAction);
    w.Byte(instrument.duplicateCheckType);
    w.Byte(instrument.duplicateCheckAction);
    w.Word(instrument.fadeOut);
    // The cast keeps the two's complement byte, so -1 is stored as 0xFF.
    w.Byte(static_cast<uint8_t>(instrument.pitchPanSeparation));
    w.Byte(instrument.pitchPanCenter);
    w.Byte(instrument.globalVolume);
    w.Byte(instrument.defaultPan);
    w.Byte(instrument.randomVolume);
    w.Byte(instrument.randomPan);
    w.Word(instrument.trackerVersion);
    w.Byte(instrument.sampleCount);
    w.Byte(0);
    w.Text(instrument.name, 26);
    w.Byte(instrument.initialCutoff);
    w.Byte(instrument.initialResonance);
    w.Zeros(4);
    for (const ItNoteMapEntry& entry : instrument.noteMap) {
        w.Byte(entry.note);
        w.Byte(entry.sample);
    }
    w.Bytes(BuildEnvelopeRecord(instrument.volumeEnvelope));
    w.Bytes(BuildEnvelopeRecord(instrument.panningEnvelope));
    w.Bytes(BuildEnvelopeRecord(instrument.pitchEnvelope));
    // The fields so far take 550 bytes: 64 of header, 240 of note map and three envelopes of 82.
    // The constant must be no smaller, because the unsigned subtraction would wrap.
    w.Zeros(kWrittenInstrumentBytes - bytes.size());
    return bytes;
}

// Writes 80 bytes. BuildItFile copies them over a gap of kSampleHeaderBytes, so the two sizes must
// agree. A data offset set in the sample replaces the one passed in.
std::vector<uint8_t> BuildSampleHeader(const ItSample& sample, uint32_t dataOffset) {
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.Text(sample.signature, 4);
    w.Text(sample.fileName, 13);
    w.Byte(sample.globalVolume);
    w.Byte(sample.flags);
    w.Byte(sample.defaultVolume);
    w.Text(sample.name, 26);
    w.Byte(sample.convertFlags);
    w.Byte(sample.defaultPan);
    w.Dword(SampleLength(sample));
    w.Dword(sample.loopBegin);
    w.Dword(sample.loopEnd);
    w.Dword(sample.c5Speed);
    w.Dword(sample.sustainBegin);
    w.Dword(sample.sustainEnd);
    w.Dword(sample.dataOffset ? *sample.dataOffset : dataOffset);
    w.Byte(sample.vibratoSpeed);
    w.Byte(sample.vibratoDepth);
    w.Byte(sample.vibratoRate);
    w.Byte(sample.vibratoWaveform);
    return bytes;
}

// Writes every cell with its own mask and does not use the format's shorthand for repeated values.
// Note 60 with instrument 1 on channel 0 becomes 81 03 3C 01. Cells of one row keep their order in
// the vector, and a cell whose row is outside the pattern is left out without an error.
std::vector<uint8_t> PackCells(const std::vector<ItCell>& cells, uint16_t rowCount) {
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    for (int row = 0; row < rowCount; ++row) {
        for (const ItCell& cell : cells) {
            if (cell.row != row) continue;
            // The channel is stored plus 1 below the 0x80 flag: channel 63 becomes 0xC0.
            if (cell.channel < 0 || cell.channel > 63) throw std::invalid_argument("ItCell channel outside 0..63");
            const uint8_t mask = (cell.note >= 0 ? 0x01 : 0) | (cell.instrument >= 0 ? 0x02 : 0) |
                                 (cell.volume >= 0 ? 0x04 : 0) | (cell.command >= 0 ? 0x08 : 0);
            w.Byte((cell.channel + 1) | 0x80);
            w.Byte(mask);
            if (cell.note >= 0) w.Byte(cell.note);
            if (cell.instrument >= 0) w.Byte(cell.instrument);
            if (cell.volume >= 0) w.Byte(cell.volume);
            if (cell.command >= 0) {
                w.Byte(cell.command);
                // Mask bit 0x08 promises two bytes, so a command without a parameter still needs a
                // 0 here.
                w.Byte(cell.parameter >= 0 ? cell.parameter : 0);
            }
        }
        // A 0 ends the row, and an empty row consists of nothing else.
        w.Byte(0);
    }
    return bytes;
}

// Builds a pattern in which one byte per channel and row decodes to a full cell, the most work for
// the least data. Row 0 gives every channel its values, row 1 sets its mask to 0xF0, which means
// repeat the last values, and the later rows name the channel without the 0x80 flag, so that the
// stored mask applies again. Channel 0 is 81 0F 3C 01 40 01 00, then 81 F0, then 01 in each
// further row.
ItPattern DenseItPattern() {
    std::vector<uint8_t> rows;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (int byte : {0x80 | (ch + 1), 0x0F, 60, ch + 1, 64, 1, ch}) rows.push_back(static_cast<uint8_t>(byte));
    }
    rows.push_back(0);
    for (int ch = 0; ch < kChannelCount; ++ch) rows.insert(rows.end(), {static_cast<uint8_t>(0x80 | (ch + 1)), 0xF0});
    rows.push_back(0);
    for (int row = 2; row < kMaxPatternRows; ++row) {
        for (int ch = 0; ch < kChannelCount; ++ch) rows.push_back(static_cast<uint8_t>(ch + 1));
        rows.push_back(0);
    }
    ItPattern pattern;
    pattern.rowCount = kMaxPatternRows;
    pattern.packedRows = std::move(rows);
    return pattern;
}

// Ready-packed rows take precedence over cells. The length word counts the packed bytes without
// the 8-byte header, unless an override states another.
std::vector<uint8_t> BuildPatternRecord(const ItPattern& pattern) {
    const std::vector<uint8_t> packed = pattern.packedRows ? *pattern.packedRows : PackCells(pattern.cells, pattern.rowCount);
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.Word(pattern.packedLength ? *pattern.packedLength : packed.size());
    w.Word(pattern.rowCount);
    w.Zeros(4);
    w.Bytes(packed);
    return bytes;
}

// The file is laid out as header, orders, offset tables, extra bytes, message, instruments, sample
// headers, patterns and sample data. Overrides change what the file claims, while the layout
// handed back records where things really lie, so that tests can cut or alter the bytes at a known
// place.
std::vector<uint8_t> BuildItFile(const ItSong& song, ItLayout* layoutOut) {
    ItLayout layout;
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    const size_t insCount = song.instruments.size();
    const size_t smpCount = song.samples.size();
    const size_t patCount = song.patterns.size();
    const uint16_t messageLength = song.messageLength ? *song.messageLength : song.message.size();

    w.Text(song.signature, 4);
    w.Text(song.name, 26);
    w.Word(0x0410);  // row highlight
    w.Word(song.ordNum ? *song.ordNum : song.orders.size());
    w.Word(song.insNum ? *song.insNum : insCount);
    w.Word(song.smpNum ? *song.smpNum : smpCount);
    w.Word(song.patNum ? *song.patNum : patCount);
    w.Word(song.createdWithVersion);
    w.Word(song.compatibleVersion);
    // Bit 0x04 selects instrument mode; it is added to whatever the other flags hold.
    w.Word(song.otherFlags | (song.useInstruments ? 0x04 : 0));
    w.Word(song.special | (song.message.empty() ? 0 : 0x01));
    w.Byte(song.globalVolume);
    w.Byte(song.mixVolume);
    w.Byte(song.speed);
    w.Byte(song.tempo);
    w.Byte(song.panSeparation);
    w.Byte(0);  // pitch wheel depth
    w.Word(messageLength);
    // The message comes after the tables, so its offset is written as 0 now and patched once its
    // position is known.
    const size_t messageOffsetAt = bytes.size();
    w.Dword(0);
    w.Zeros(4);
    for (uint8_t pan : song.channelPan) w.Byte(pan);
    for (uint8_t volume : song.channelVolume) w.Byte(volume);

    // The header is 192 bytes, so the orders start at 0xC0.
    layout.orderList = Position(bytes);
    w.Bytes(song.orders);
    layout.offsetTables = Position(bytes);
    const size_t tableAt = bytes.size();
    // One 4-byte entry per record that is really written, whatever counts the header was told to
    // state.
    w.Zeros(4 * (insCount + smpCount + patCount));
    w.Bytes(song.afterTables);

    layout.message = Position(bytes);
    w.Bytes(song.message);
    PatchDword(bytes, messageOffsetAt, song.messageOffset ? *song.messageOffset : layout.message);

    // Runs on through the next three loops, so they must keep the order instruments, samples,
    // patterns, which is the order of the tables.
    size_t entry = tableAt;
    for (size_t i = 0; i < insCount; ++i, entry += 4) {
        layout.instruments.push_back(Position(bytes));
        PatchDword(bytes, entry, OffsetOr(song.instrumentOffsets, i, Position(bytes)));
        w.Bytes(BuildInstrumentRecord(song.instruments[i]));
    }
    // The headers are reserved as one block of zeros, since each must name the offset of data that
    // is written only after the patterns.
    const size_t sampleHeadersAt = bytes.size();
    for (size_t i = 0; i < smpCount; ++i, entry += 4) {
        layout.samples.push_back(Position(bytes));
        PatchDword(bytes, entry, OffsetOr(song.sampleOffsets, i, Position(bytes)));
        w.Zeros(kSampleHeaderBytes);
    }
    for (size_t i = 0; i < patCount; ++i, entry += 4) {
        layout.patterns.push_back(Position(bytes));
        PatchDword(bytes, entry, OffsetOr(song.patternOffsets, i, Position(bytes)));
        w.Bytes(BuildPatternRecord(song.patterns[i]));
    }
    for (size_t i = 0; i < smpCount; ++i) {
        layout.sampleData.push_back(Position(bytes));
        // The position is taken before the data is appended, so it is where this sample's data
        // begins.
        const std::vector<uint8_t> header = BuildSampleHeader(song.samples[i], Position(bytes));
        std::copy(header.begin(), header.end(), bytes.begin() + sampleHeadersAt + i * kSampleHeaderBytes);
        w.Bytes(song.samples[i].data);
    }
    if (layoutOut) *layoutOut = layout;
    return bytes;
}

// Writes the bytes to a temporary file and reopens them for reading from the start.
MemoryStream::MemoryStream(const std::vector<uint8_t>& bytes) : file(OpenTemporaryFile()) {
    if (file == nullptr) throw std::runtime_error("MemoryStream: no temporary file");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        // The destructor does not run when a constructor throws, so the file has to be closed by
        // hand.
        std::fclose(file);
        throw std::runtime_error("MemoryStream: write failed");
    }
    // Moves back to the first byte; C also requires a repositioning between writing to a stream
    // and reading from it.
    std::rewind(file);
    input.emplace(file);
    // IT records are little-endian; ItTest sets this too, but records are also loaded on their own.
    input->littleEndian = 1;
}

MemoryStream::~MemoryStream() { std::fclose(file); }

namespace {

// Bits least significant first, byte after byte.
class BitWriter {
public:
    // Bits of value above width are ignored. Putting 5 in 3 bits and then 1 in 2 bits gives the
    // single byte 0x0D.
    void Put(uint32_t value, uint32_t width) {
        for (uint32_t i = 0; i < width; ++i) {
            // A fresh zero byte is added at each byte border, so the unused bits at the end of a
            // block are 0.
            if (used % 8 == 0) bytes.push_back(0);
            bytes.back() = static_cast<uint8_t>(bytes.back() | (((value >> i) & 1) << (used % 8)));
            ++used;
        }
    }
    std::vector<uint8_t> bytes;

private:
    // Counts bits since the start, not within the byte.
    uint32_t used = 0;
};

// The constants that differ between 8-bit and 16-bit data, the 8-bit one given first in each line.
struct CompressedWidths {
    uint32_t top;           // 9 or 17: where every block starts
    uint32_t newWidthBits;  // 3 or 4
    uint32_t rangeMask;     // 0xFF or 0xFFFF
    uint32_t rangeSpan;     // 8 or 16
    uint32_t blockValues;   // 32768 or 16384
};

// The value just below the codes that a middle width reserves for width changes. For 8-bit data at
// width 7 it is (0xFF >> 2) - 4 = 59, so 60 to 67 are reserved.
uint32_t Border(const CompressedWidths& c, uint32_t width) { return (c.rangeMask >> (c.top - width)) - c.rangeSpan / 2; }

// Whether width w can carry the difference d (a signed value of the sample's width) as a value.
bool Carries(const CompressedWidths& c, uint32_t width, int32_t d) {
    // The top width has one bit more than a sample and uses it to mark width changes, so it
    // carries every difference.
    if (width == c.top) return true;
    const int32_t half = 1 << (width - 1);
    if (d < -half || d >= half) return false;
    const uint32_t v = static_cast<uint32_t>(d) & ((1u << width) - 1);
    // Below 7 bits a single pattern is reserved, the top bit alone. Width 1 can therefore carry
    // just 0, and width 2 carries -1, 0 and 1.
    if (width < 7) return v != uint32_t(half);
    const uint32_t border = Border(c, width);
    // For 8-bit data at width 7 this refuses 60 to 63 and -64 to -61, whose bit patterns are 60 to
    // 67.
    return !(v > border && v <= border + c.rangeSpan);
}

// The record that the current width reads for a change to `width`: the decoder adds 1 to a new width
// that is at least the current one, so such a width is written 1 lower.
void PutWidthChange(BitWriter& bits, const CompressedWidths& c, uint32_t current, uint32_t width,
                    CompressionCounts& counts) {
    // Going from 5 to 9 writes 8, going from 9 to 5 writes 5. The two widths must differ, as a
    // change to the present width has no code.
    const uint32_t written = width < current ? width : width - 1;
    if (current < 7) {
        // The reserved pattern comes first, then the width less 1 in its own field. For 8-bit
        // data, 3 to 6 puts 4 in 3 bits and then 4 in 3 bits.
        bits.Put(1u << (current - 1), current);
        bits.Put(written - 1, c.newWidthBits);
        ++counts.belowSeven;
    } else if (current < c.top) {
        // The new width is part of the reserved value itself: from 7 to 9 in 8-bit data it is 59 +
        // 8 = 67.
        bits.Put(Border(c, current) + written, current);
        ++counts.middle;
    } else {
        // From the top any change is to a narrower width, so no correction is needed: 9 to 4 is
        // 0x103.
        bits.Put((1u << (c.top - 1)) | (width - 1), c.top);
        ++counts.top;
    }
}

}  // namespace

// Encodes in blocks that can be decoded on their own: the sums start at 0 and the width at the top
// in each. A first pass finds the differences and the narrowest width for each, a second chooses
// the widths and writes the bits. An empty channel gives no blocks and no bytes.
std::vector<uint8_t> CompressSampleChannel(const std::vector<int16_t>& values, bool sixteenBit, bool twiceSummed,
                                           CompressionCounts* countsOut, uint32_t narrowAfter) {
    const CompressedWidths c = sixteenBit ? CompressedWidths{17, 4, 0xFFFF, 16, 16384} : CompressedWidths{9, 3, 0xFF, 8, 32768};
    const uint32_t valueMask = sixteenBit ? 0xFFFF : 0xFF;
    // A difference as a signed value of the sample's width.
    auto signedOf = [&](uint32_t v) {
        v &= valueMask;
        // Subtracts the full range when the sign bit is set: for 8 bits, 0xFF becomes -1 and 0x80
        // becomes -128.
        return static_cast<int32_t>(v) - ((v & ((valueMask >> 1) + 1)) ? static_cast<int32_t>(valueMask) + 1 : 0);
    };
    CompressionCounts counts;
    std::vector<uint8_t> out;
    ByteWriter w(out);
    for (size_t start = 0; start < values.size(); start += c.blockValues) {
        const size_t end = std::min(values.size(), start + c.blockValues);
        // The values that make the decoder's sums land on the stored ones, and the narrowest width of each.
        std::vector<int32_t> written;
        std::vector<uint32_t> narrowest;
        uint32_t first = 0;  // the decoder's running sums, wrapping at the sample's width
        uint32_t second = 0;
        for (size_t i = start; i < end; ++i) {
            const uint32_t stored = static_cast<uint32_t>(values[i]) & valueMask;
            // With two sums the decoder outputs the second, so the first must move by what is
            // missing from it. The values 10 and 13 are then written as 10 and -7; with one sum
            // they are 10 and 3.
            const uint32_t newFirst = twiceSummed ? stored - second : stored;
            written.push_back(signedOf(newFirst - first));
            // The search ends at the top width at the latest, as that carries everything.
            uint32_t needed = 1;
            while (!Carries(c, needed, written.back())) ++needed;
            narrowest.push_back(needed);
            first = newFirst & valueMask;
            // Follows the decoder's second sum; without twiceSummed it is kept up but not used.
            second = (second + first) & valueMask;
        }
        BitWriter bits;
        uint32_t width = c.top;
        for (size_t i = 0; i < written.size(); ++i) {
            uint32_t wanted = narrowest[i];
            // A value that needs more bits widens at once. Narrowing looks ahead, because each
            // change costs bits that a short narrow run may not win back. With narrowAfter 0 there
            // is no look ahead and each value gets its narrowest width.
            if (wanted < width) {
                // Narrower only for as wide as the next narrowAfter values need, and not at all when
                // that is the present width; a value carried at a width is carried at any wider one.
                for (size_t j = i; j < std::min(written.size(), i + narrowAfter); ++j) wanted = std::max(wanted, narrowest[j]);
                if (wanted > width) wanted = width;
            }
            if (wanted != width) {
                PutWidthChange(bits, c, width, wanted, counts);
                width = wanted;
            }
            // At the top width the extra bit must stay 0, or the decoder would take the value for
            // a width change: -1 in 8-bit data is written as 0x0FF, not 0x1FF.
            bits.Put(static_cast<uint32_t>(written[i]) & ((1u << width) - 1) & (width == c.top ? valueMask : 0xFFFFFFFFu),
                     width);
        }
        // The length leaves out its own two bytes. A block kept at the top width fits in 16 bits:
        // 32768 values of 9 bits take 36864 bytes.
        w.Word(static_cast<uint32_t>(bits.bytes.size()));
        w.Bytes(bits.bytes);
        ++counts.blocks;
    }
    if (countsOut) *countsOut = counts;
    return out;
}

ItSample CompressedItSample(const std::vector<int16_t>& left, bool sixteenBit, bool twiceSummed,
                            const std::vector<int16_t>* right) {
    ItSample sample;
    sample.flags = static_cast<uint8_t>(SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_COMPRESSED |
                                        (sixteenBit ? SAMPLE_HEADER_16BIT : 0) | (right ? SAMPLE_HEADER_STEREO : 0));
    sample.convertFlags =
        static_cast<uint8_t>(SAMPLE_CONVERT_SIGNED | (twiceSummed ? SAMPLE_CONVERT_TWICE_SUMMED : 0));
    // Must be set here, since SampleLength would otherwise work out the frames from the size of
    // the packed data.
    sample.length = static_cast<uint32_t>(left.size());
    sample.data = CompressSampleChannel(left, sixteenBit, twiceSummed);
    if (right) {
        const std::vector<uint8_t> second = CompressSampleChannel(*right, sixteenBit, twiceSummed);
        // The right channel follows as a complete run of blocks of its own. The header has one
        // length for both, taken from the left, so both should hold equally many values.
        sample.data.insert(sample.data.end(), second.begin(), second.end());
    }
    return sample;
}

// Bit n of the mask stands for channel n, so 0x3 clears channels 0 and 1. Commands and parameters
// stay, which keeps tempo changes and jumps in force. Only cells are edited, so a pattern given as
// packed rows keeps its notes, and cell channels must lie in 0..63 for the shift to be valid.
void TakeOutNotes(ItSong& song, uint64_t mask) {
    for (ItPattern& pattern : song.patterns)
        for (ItCell& cell : pattern.cells)
            if ((mask >> cell.channel) & 1) cell.note = cell.instrument = cell.volume = -1;
}
