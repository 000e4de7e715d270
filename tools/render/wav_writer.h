#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

// The PCM format of a WAV file.
struct WavFormat {
    uint32_t frameRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;  // 16: signed little-endian samples; 8: unsigned samples

    uint32_t BytesPerFrame() const { return uint32_t(channels) * (bitsPerSample / 8u); }
};

// The canonical 44-byte header: a RIFF "WAVE" file with a 16-byte "fmt " chunk followed by "data".
constexpr uint32_t kWavHeaderBytes = 44;
constexpr uint32_t kWavFmtChunkBytes = 16;
constexpr uint16_t kWavFormatPcm = 1;
// The RIFF size field counts everything after its own 8 bytes, so the data may take at most this many.
constexpr uint64_t kWavMaxDataBytes = 0xFFFFFFFFull - (kWavHeaderBytes - 8);

std::array<uint8_t, kWavHeaderBytes> BuildWavHeader(const WavFormat& format, uint32_t dataBytes);

// Writes a WAV file to a seekable stream: a header with zero sizes first, the frames as they come, and
// the real sizes once the length is known. Every call answers false once a write has failed.
class WavWriter {
public:
    WavWriter(FILE* fileIn, const WavFormat& formatIn) : file(fileIn), format(formatIn) {}

    bool Begin();
    // Frames in the mixer's layout: native-endian 16-bit or unsigned 8-bit samples, left first.
    bool AppendFrames(uint8_t* frames, uint32_t frameCount);
    // Fills in the sizes and flushes.
    bool Finish();

    // The errno of the first failed write (EFBIG when the data outgrew a WAV's 32-bit sizes).
    int ErrorNumber() const { return errorNumber; }

private:
    FILE* file;
    WavFormat format;
    uint64_t dataBytes = 0;
    bool failed = false;
    int errorNumber = 0;

    bool Check(bool ok);
};
