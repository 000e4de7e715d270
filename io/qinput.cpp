/*
 * Builds word, dword, size and rewind operations on a stream's basic calls, and implements those
 * calls over a C FILE. Multi-byte reads fetch raw bytes through the virtual ReadBlock, then swap
 * them in place when littleEndian differs from the host order found at construction.
 */
#include "io/qinput.h"

#include <algorithm>
#include <cstring>

#include "io/quovel_exception.h"

// The probe's first byte in memory is 0x01 on a big-endian host and 0x02 on a little-endian one.
// Since littleEndian starts at 0, bytes 12 34 (hex) read as 0x1234 on either.
QINPUT::QINPUT() : littleEndian(0) {
    const uint16_t probe = 0x0102;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    hostLittleEndian = first == 0x01 ? 0 : 1;
}

int QINPUT::ReadBlock(void* buffer, uint32_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    // A ReadByte that fails with -1 stores 0xFF, and the loop still fills the whole count.
    for (uint32_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(ReadByte());
    return !Eof();
}

uint16_t QINPUT::ReadWord() {
    uint16_t value = 0;
    ReadWords(&value, 1);
    return value;
}

uint32_t QINPUT::ReadDword() {
    uint32_t value = 0;
    ReadDwords(&value, 1);
    return value;
}

int QINPUT::ReadWords(uint16_t* buffer, uint32_t count) {
    ReadBlock(buffer, count * 2);
    if (littleEndian != hostLittleEndian) SwapWords(buffer, count);
    return !Eof();
}

int QINPUT::ReadDwords(uint32_t* buffer, uint32_t count) {
    ReadBlock(buffer, count * 4);
    if (littleEndian != hostLittleEndian) SwapDwords(buffer, count);
    return !Eof();
}

int QINPUT::Rewind() { return Seek(0, 0); }

// Measures by seeking to the end and back, which also clears a pending end indicator. An unknown
// position or a failed seek gives 0; lengths beyond 32 bits are capped at UINT32_MAX.
uint32_t QINPUT::Size() {
    const int64_t here = Tell();
    if (here < 0 || Seek(0, 2) != 0) return 0;
    const int64_t end = Tell();
    SeekFromStart(here);
    return end < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(end, UINT32_MAX));
}

// Seek takes a 32-bit offset, so a far position is reached from the start in relative steps:
// 5,000,000,000 takes two of 2,147,483,647 and one of 705,032,706.
void QINPUT::SeekFromStart(int64_t position) {
    Rewind();
    for (int64_t left = position; left > 0;) {
        const int32_t step = static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
        Seek(step, 1);
        left -= step;
    }
}

void QINPUT::SwapWords(uint16_t* buffer, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) buffer[i] = static_cast<uint16_t>((buffer[i] >> 8) | (buffer[i] << 8));
}

void QINPUT::SwapDwords(uint32_t* buffer, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = buffer[i];
        buffer[i] = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }
}

QINPUT_FP::QINPUT_FP(FILE* file) : fp(file) {
    if (file == nullptr) throw QuovelException{"NULL filepointer passed to QINPUT_FP"};
}

int QINPUT_FP::Eof() { return std::feof(fp); }

// The 64-bit seek and tell of the C library: the 32-bit ones fail past 2 GiB where long has 32 bits.
int QINPUT_FP::Seek(int32_t offset, int origin) {
#ifdef _WIN32
    // Unlike fseek, the runtime's 64-bit seek leaves the end-of-file indicator set; a seek clears it.
    const int result = _fseeki64(fp, offset, origin);
    if (result == 0) std::clearerr(fp);
    return result;
#else
    return fseeko(fp, offset, origin);
#endif
}

int QINPUT_FP::ReadByte() { return std::fgetc(fp); }

int QINPUT_FP::ReadBlock(void* buffer, uint32_t count) {
    const size_t got = std::fread(buffer, 1, count, fp);
    // Missing bytes read as 0, so that a short read never leaves a caller's buffer undefined.
    if (got < count) std::memset(static_cast<uint8_t*>(buffer) + got, 0, count - got);
    // Reading exactly up to the last byte leaves the indicator clear and gives 1.
    return !Eof();
}

int64_t QINPUT_FP::Tell() {
#ifdef _WIN32
    const int64_t position = _ftelli64(fp);
#else
    const int64_t position = ftello(fp);
#endif
    return position < 0 ? -1 : position;
}
