#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// The sample format of a WAV file.
struct WavFormat {
    uint32_t frameRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;  // 16: signed little-endian samples; 8: unsigned; 32 with floatSamples
    bool floatSamples = false;   // IEEE floats (format 3) in place of PCM

    uint32_t BytesPerFrame() const { return uint32_t(channels) * (bitsPerSample / 8u); }
};

// The canonical 44-byte header of PCM: a RIFF "WAVE" file with a 16-byte "fmt " chunk followed by
// "data". Floats take the 18-byte "fmt " chunk and the "fact" chunk (the frame count) that a format
// other than PCM carries: 58 bytes.
constexpr uint32_t kWavHeaderBytes = 44;
constexpr uint32_t kWavFloatHeaderBytes = 58;
constexpr uint16_t kWavFormatPcm = 1;
constexpr uint16_t kWavFormatFloat = 3;
// The "smpl" chunk with one loop, header included.
constexpr uint32_t kWavSamplerChunkBytes = 68;

std::vector<uint8_t> BuildWavHeader(const WavFormat& format, uint32_t dataBytes, uint32_t extraChunkBytes = 0);
// The "smpl" chunk of a sampler: the data's frames loopBegin .. loopEnd (exclusive) loop forward for ever.
std::vector<uint8_t> BuildSamplerChunk(uint32_t frameRate, uint32_t loopBegin, uint32_t loopEnd);

// Writes a WAV file to a seekable stream: a header with zero sizes first, the frames as they come, the
// chunks that follow the data, and the real sizes once the length is known. Every call answers false once
// a write has failed.
class WavWriter {
public:
    WavWriter(FILE* fileIn, const WavFormat& formatIn) : file(fileIn), format(formatIn) {}

    bool Begin();
    // Frames in the mixer's layout: native-endian 16-bit, unsigned 8-bit or float samples, left first.
    bool AppendFrames(uint8_t* frames, uint32_t frameCount);
    // Writes the chunks that follow the data (a sampler chunk, or none), fills in the sizes and flushes.
    bool Finish(const std::vector<uint8_t>& trailingChunks = {});
    uint64_t FramesWritten() const { return format.BytesPerFrame() == 0 ? 0 : dataBytes / format.BytesPerFrame(); }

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
