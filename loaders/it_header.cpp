#include <algorithm>
#include <cstdio>
#include <cstring>

#include "io/qinput.h"
#include "io/quovel_exception.h"
#include "loaders/record_reading.h"
#include "loaders/it_module.h"

namespace {

// Header layout: the fixed part is 192 bytes (signature 4, song name 26, row highlight 2, six counts
// and versions, flags, special, five volume/speed bytes, pitch wheel depth 1, message length 2 and
// offset 4, reserved 4, channel pans 64 and volumes 64), then the order list and the offset tables.
constexpr uint32_t kFixedHeaderBytes = 192;
constexpr int32_t kRowHighlightBytes = 2;
constexpr int32_t kPitchWheelBytes = 1;
constexpr int32_t kReservedBytes = 4;
constexpr uint16_t kOldestCompatibleVersion = 0x200;

// Terminal control characters in the song name (C0, DEL, C1) would let a file drive the console.
bool IsControlByte(uint8_t byte) { return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F); }

void PrintSummary(const ItModule& module) {
    char name[sizeof module.songName + 1] = {};
    for (size_t i = 0; i < sizeof module.songName && module.songName[i] != 0; ++i) {
        const auto byte = static_cast<uint8_t>(module.songName[i]);
        name[i] = IsControlByte(byte) ? '?' : module.songName[i];
    }
    std::printf("Songname             : %s\n", name);
    std::printf("Ordnum               : %d\n", module.ordNum);
    std::printf("Insnum               : %d\n", module.insNum);
    std::printf("Smpnum               : %d\n", module.smpNum);
}

void ReadOffsets(QINPUT& stream, std::vector<uint32_t>& table, uint16_t count) {
    table.resize(count);
    if (count != 0) stream.ReadDwords(table.data(), count);
}

}  // namespace

void ItModule::ReadHeader() {
    QINPUT& stream = *input;
    formatName = "Impulse Tracker";
    stream.littleEndian = 1;
    stream.Rewind();
    char signature[4];
    stream.ReadBlock(signature, sizeof signature);
    if (std::memcmp(signature, "IMPI", sizeof signature) == 0)
        throw QuovelException{"Old impulse formats are not supported"};
    if (std::memcmp(signature, "ziRC", sizeof signature) == 0) throw QuovelException{"Can't load compressed modules"};
    stream.ReadBlock(songName, sizeof songName);
    stream.Seek(kRowHighlightBytes, 1);
    ordNum = stream.ReadWord();
    insNum = stream.ReadWord();
    smpNum = stream.ReadWord();
    patNum = stream.ReadWord();
    createdWithVersion = stream.ReadWord();
    compatibleVersion = stream.ReadWord();
    if (compatibleVersion < kOldestCompatibleVersion)
        throw QuovelException{"Can't load old instrument format (yet) - Use Impulse tracker to convert to modern format"};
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
    const uint64_t tablesEnd = kFixedHeaderBytes + uint64_t(ordNum) + 4 * (uint64_t(insNum) + smpNum + patNum);
    if (tablesEnd > stream.Size()) throw QuovelException{"Header too short"};
    orders.resize(ordNum);
    if (ordNum != 0) stream.ReadBlock(orders.data(), ordNum);
    ReadOffsets(stream, instrumentOffsets, insNum);
    ReadOffsets(stream, sampleOffsets, smpNum);
    ReadOffsets(stream, patternOffsets, patNum);

    if (special & IT_SPECIAL_MESSAGE) {
        // Read unchecked, as stored; the part of a message outside the file reads as zeros.
        stream.Seek(static_cast<int32_t>(std::min(messageOffset, stream.Size())), 0);
        songMessage.resize(messageLength);
        if (messageLength != 0) stream.ReadBlock(songMessage.data(), messageLength);
    }
    PrintSummary(*this);
}
