#pragma once

#include <cstdint>
#include <cstdio>

// Abstract input stream. Only the four value readers swap bytes, and they do so exactly when the
// stream's declared byte order (littleEndian) differs from the host's. Reading past the end raises
// nothing: it shows as Eof() turning nonzero, ReadByte() answering -1 and the block readers answering 0.
class QINPUT {
public:
    QINPUT();

    virtual int Eof() = 0;
    // origin 0 counts from the start, 1 from the current position, 2 from the end. 0 on success.
    virtual int Seek(int32_t offset, int origin) = 0;
    // The next byte as 0..255, or -1 at the end of the data.
    virtual int ReadByte() = 0;
    // Reads count bytes; 1 when the stream has not passed its end afterwards, else 0.
    virtual int ReadBlock(void* buffer, uint32_t count);
    // Current position from the start of the data, or -1 when unknown. Wider than a seek's offset:
    // a file may be longer than 2 GiB.
    virtual int64_t Tell() = 0;

    // Short reads give 0 for the missing bytes.
    uint16_t ReadWord();
    uint32_t ReadDword();
    int ReadWords(uint16_t* buffer, uint32_t count);
    int ReadDwords(uint32_t* buffer, uint32_t count);
    int Rewind();
    // Total size of the data in bytes (the position is kept); used to bound what a file may claim.
    // File positions are unsigned 32-bit, so a longer file counts as 2^32 - 1 bytes: as long as the
    // furthest position it can name.
    uint32_t Size();

    static void SwapWords(uint16_t* buffer, uint32_t count);
    static void SwapDwords(uint32_t* buffer, uint32_t count);

    int32_t littleEndian;
    int32_t hostLittleEndian;

protected:
    // Streams are never destroyed through a base pointer.
    ~QINPUT() = default;

private:
    // Seeks to a position from the start that may lie beyond a signed 32-bit offset.
    void SeekFromStart(int64_t position);
};

// The stream over an open standard I/O file. It never closes the file.
class QINPUT_FP final : public QINPUT {
public:
    // Raises "NULL filepointer passed to QINPUT_FP" for a null pointer.
    explicit QINPUT_FP(FILE* file);

    int Eof() override;
    int Seek(int32_t offset, int origin) override;
    int ReadByte() override;
    int ReadBlock(void* buffer, uint32_t count) override;
    int64_t Tell() override;

    FILE* fp;
};
