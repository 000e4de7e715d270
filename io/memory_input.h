#pragma once

#include <cstdint>

#include "io/qinput.h"

// The stream over bytes in memory, with the file stream's behaviour: the end indicator is set only by
// a read that tries to go past the last byte and cleared by a successful Seek; a seek beyond the end
// succeeds and the next read fails; a seek before the start fails and changes nothing; a short
// ReadBlock gives 0 for the missing bytes. The bytes are not owned and must outlive the stream.
class QINPUT_MEM final : public QINPUT {
public:
    // Null bytes count as no bytes.
    QINPUT_MEM(const void* bytesIn, uint32_t sizeIn);

    int Eof() override;
    int Seek(int32_t offset, int origin) override;
    int ReadByte() override;
    int ReadBlock(void* buffer, uint32_t count) override;
    int64_t Tell() override;

private:
    const uint8_t* bytes;
    uint32_t size;
    // May lie beyond the end after a seek there; 64 bits, so that no seek can wrap it.
    int64_t position = 0;
    bool passedEnd = false;
};
