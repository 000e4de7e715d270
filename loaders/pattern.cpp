#include "loaders/pattern.h"

#include <algorithm>

#include "io/qinput.h"
#include "loaders/load_error.h"
#include "loaders/load_limits.h"

namespace {

// Packed pattern header: packed length (2 bytes), row count (2), reserved (4), then the packed rows.
constexpr int32_t kPatternReservedBytes = 4;

constexpr uint8_t kNewMaskBit = 0x80;

// Bytes of values that a mask byte announces.
uint32_t ValueBytes(uint8_t mask) {
    return ((mask & CELL_NOTE) ? 1 : 0) + ((mask & CELL_INSTRUMENT) ? 1 : 0) + ((mask & CELL_VOLUME) ? 1 : 0) +
           ((mask & CELL_COMMAND) ? 2 : 0);
}

// Size of a cell's entry in the internal row format; 0 for an empty cell.
uint32_t EntryBytes(const PatternCell& cell) { return cell.mask == 0 ? 0 : 2 + ValueBytes(cell.mask); }

// Decodes the file's packed rows one row at a time, with the per-channel memory of the packing.
// The memory starts zero-filled (mask 0, values 0), the state of a channel that has had no entry.
// Decoding never reads past the block: an entry that the block's end cuts short is dropped, and
// that row and every later one end there (a truncated pattern keeps the rows it really holds).
class PackedRowDecoder {
public:
    PackedRowDecoder(const std::vector<uint8_t>& packedIn) : packed(packedIn) {}

    void DecodeRow(PatternCell* cells) {
        for (int ch = 0; ch < kChannelCount; ++ch) cells[ch].mask = 0;
        while (position < packed.size()) {
            const uint8_t channelByte = packed[position];
            if (channelByte == 0) {
                ++position;
                return;
            }
            const int ch = (channelByte - 1) & (kChannelCount - 1);
            PatternCell& memory = remembered[ch];
            const bool newMask = (channelByte & kNewMaskBit) != 0;
            const size_t maskAt = position + 1;
            if (newMask && maskAt >= packed.size()) break;
            const uint8_t mask = newMask ? packed[maskAt] : memory.mask;
            const size_t valuesAt = newMask ? maskAt + 1 : maskAt;
            if (valuesAt + ValueBytes(mask) > packed.size()) break;

            position = valuesAt;
            memory.mask = mask;
            if (mask & CELL_NOTE) memory.note = packed[position++];
            if (mask & CELL_INSTRUMENT) memory.instrument = packed[position++];
            if (mask & CELL_VOLUME) memory.volumeColumn = packed[position++];
            if (mask & CELL_COMMAND) {
                memory.command = packed[position++];
                memory.parameter = packed[position++];
            }
            cells[ch] = memory;
            // Bits 4..7 say "the remembered value", bits 0..3 "a value read now": both mean present.
            cells[ch].mask = static_cast<uint8_t>((mask >> 4) | (mask & 0x0F));
        }
        position = packed.size();
    }

private:
    const std::vector<uint8_t>& packed;
    size_t position = 0;
    PatternCell remembered[kChannelCount] = {};
};

void AppendEntry(std::vector<uint8_t>& data, int channel, const PatternCell& cell) {
    data.push_back(static_cast<uint8_t>(channel + 1));
    data.push_back(cell.mask);
    if (cell.mask & CELL_NOTE) data.push_back(cell.note);
    if (cell.mask & CELL_INSTRUMENT) data.push_back(cell.instrument);
    if (cell.mask & CELL_VOLUME) data.push_back(cell.volumeColumn);
    if (cell.mask & CELL_COMMAND) {
        data.push_back(cell.command);
        data.push_back(cell.parameter);
    }
}

}  // namespace

void Pattern::Load(QINPUT& stream, int32_t fileOffset, LoadBudget& budget, uint16_t fewestRows) {
    if (fileOffset <= 0) {
        rowCount = kEmptyPatternRows;
        data.assign(kEmptyPatternRows, 0);
    } else {
        stream.Seek(fileOffset, 0);
        uint32_t packedLength = stream.ReadWord();
        const uint16_t rows = stream.ReadWord();
        stream.Seek(kPatternReservedBytes, 1);
        if (rows < fewestRows || rows > kMaxPatternRows) RaiseLoadError(LoadError::InvalidPattern);
        rowCount = rows;

        // A packed length past the end of the file is cut to the bytes that are there.
        const uint32_t fileSize = stream.Size();
        const uint32_t rowsStart = static_cast<uint32_t>(fileOffset) + kPatternHeaderBytes;
        packedLength = std::min(packedLength, rowsStart < fileSize ? fileSize - rowsStart : 0u);
        // Patterns may share or overlap their packed bytes: each one reads and decodes them anew, and pays
        // for that, and for the work of its rows.
        budget.Take(packedLength + uint64_t(rowCount) * kBudgetBytesPerDecodedRow, LoadError::LoadBudgetByPatterns);
        std::vector<uint8_t> packed(packedLength);
        if (packedLength != 0) stream.ReadBlock(packed.data(), packedLength);

        PatternCell cells[kChannelCount] = {};
        size_t size = 0;
        PackedRowDecoder sizePass(packed);
        for (uint16_t row = 0; row < rowCount; ++row) {
            sizePass.DecodeRow(cells);
            size += 1;
            for (const PatternCell& cell : cells) size += EntryBytes(cell);
        }
        data.clear();
        data.reserve(size);
        PackedRowDecoder writePass(packed);
        for (uint16_t row = 0; row < rowCount; ++row) {
            writePass.DecodeRow(cells);
            for (int ch = 0; ch < kChannelCount; ++ch)
                if (cells[ch].mask != 0) AppendEntry(data, ch, cells[ch]);
            data.push_back(0);
        }
    }

    rowOffsets.assign(rowCount, 0);
    size_t at = 0;
    for (uint16_t row = 0; row < rowCount; ++row) {
        rowOffsets[row] = static_cast<uint32_t>(at);
        while (data[at] != 0) at += 2 + ValueBytes(data[at + 1]);
        ++at;
    }
    budget.Take(data.size() + rowOffsets.size() * sizeof(uint32_t), LoadError::LoadBudgetByPatterns);
}

void Pattern::FetchRow(int32_t row, PatternCell* cells) const noexcept {
    for (int ch = 0; ch < kChannelCount; ++ch) cells[ch].mask = 0;
    if (row < 0 || row >= rowCount || static_cast<size_t>(row) >= rowOffsets.size()) return;
    const uint8_t* p = data.data() + rowOffsets[row];
    while (*p != 0) {
        PatternCell& cell = cells[(*p++ - 1) & (kChannelCount - 1)];
        cell.mask = *p++;
        if (cell.mask & CELL_NOTE) cell.note = *p++;
        if (cell.mask & CELL_INSTRUMENT) cell.instrument = *p++;
        if (cell.mask & CELL_VOLUME) cell.volumeColumn = *p++;
        if (cell.mask & CELL_COMMAND) {
            cell.command = *p++;
            cell.parameter = *p++;
        }
    }
}

int32_t Pattern::ChannelsUsed() const {
    int32_t used = 0;
    // Each row: entries of a channel byte (channel + 1), a mask and the values it announces; then a 0.
    for (size_t at = 0; at < data.size();) {
        if (data[at] == 0) {
            ++at;
            continue;
        }
        used = std::max<int32_t>(used, data[at]);
        at += 2 + ValueBytes(data[at + 1]);
    }
    return used;
}
