/*
 * Serves reads from a caller's byte array through one position. Reads advance it and raise
 * passedEnd when they run short, Seek moves it and lowers the flag, and Eof reports the flag.
 */
#include "io/memory_input.h"

#include <cstring>

QINPUT_MEM::QINPUT_MEM(const void* bytesIn, uint32_t sizeIn)
    : bytes(static_cast<const uint8_t*>(bytesIn)), size(bytesIn != nullptr ? sizeIn : 0) {}

int QINPUT_MEM::Eof() { return passedEnd ? 1 : 0; }

int QINPUT_MEM::Seek(int32_t offset, int origin) {
    int64_t base = 0;
    if (origin == 1)
        base = position;
    else if (origin == 2)
        base = size;
    else if (origin != 0)
        return -1;
    if (base + offset < 0) return -1;
    position = base + offset;
    passedEnd = false;
    return 0;
}

int QINPUT_MEM::ReadByte() {
    if (position >= size) {
        passedEnd = true;
        return -1;
    }
    return bytes[position++];
}

int QINPUT_MEM::ReadBlock(void* buffer, uint32_t count) {
    // Past the end the unsigned difference would wrap to a huge count, so nothing is left there.
    // With size 10, position 8 and count 4, two bytes are copied and two zeroed.
    const uint32_t left = position < size ? uint32_t(size - position) : 0;
    const uint32_t got = count < left ? count : left;
    if (got > 0) std::memcpy(buffer, bytes + position, got);
    if (got < count) {
        std::memset(static_cast<uint8_t*>(buffer) + got, 0, count - got);
        passedEnd = true;
    }
    position += got;
    return !Eof();
}

int64_t QINPUT_MEM::Tell() { return position; }
