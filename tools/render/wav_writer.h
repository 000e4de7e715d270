#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// The sample format of a WAV file.
struct WavFormat {
    uint32_t frameRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;  // 16: signed little-endian samples; 32 with floatSamples
    bool floatSamples = false;   // IEEE floats (format 3) in place of PCM

    uint32_t BytesPerFrame() const { return uint32_t(channels) * (bitsPerSample / 8u); }
};

// A WAV file's header, for data of `frames` frames followed by chunks of trailingBytes: a RIFF "WAVE"
// with a 16-byte "fmt " chunk and "data" (44 bytes) for PCM; for floats the 18-byte "fmt " chunk and
// the "fact" chunk (the frame count) that a format other than PCM carries (58 bytes). Past what RIFF's
// 32-bit sizes hold it is RF64, the 64-bit form: "RF64" and a "ds64" chunk of the true sizes first, the
// 32-bit ones all ones (36 bytes more).
std::vector<uint8_t> BuildWavHeader(const WavFormat& format, uint64_t frames, uint32_t trailingBytes = 0);
// The "smpl" chunk of a sampler: the data's frames loopBegin .. loopEnd (exclusive) loop forward for ever.
std::vector<uint8_t> BuildSamplerChunk(uint32_t frameRate, uint32_t loopBegin, uint32_t loopEnd);
constexpr uint32_t kWavSamplerChunkBytes = 68;

// Writes a WAV file whose length is known before its first frame, in one pass, so that it streams to a
// pipe as well as to a file: the header with every size, the frames as they come, the chunks after the
// data. Every call answers false once a write has failed.
class WavWriter {
public:
    WavWriter(FILE* fileIn, const WavFormat& formatIn, uint64_t framesIn, std::vector<uint8_t> trailingChunksIn = {})
        : file(fileIn), format(formatIn), frames(framesIn), trailingChunks(std::move(trailingChunksIn)) {}

    bool Begin();
    // Frames in the mixer's layout: native-endian 16-bit or float samples, left first. Frames past the
    // length announced are not written.
    bool AppendFrames(uint8_t* samples, uint32_t frameCount);
    // Silence for the frames announced and not given (none, when the song gave what its length said),
    // so that the sizes written first hold; then the chunks after the data, and a flush.
    bool Finish();
    uint64_t FramesWritten() const { return written; }
    // The bytes of the whole file: header, data and the chunks after it.
    uint64_t FileBytes() const;

    // The errno of the first failed write.
    int ErrorNumber() const { return errorNumber; }

private:
    bool Check(bool ok);

    FILE* file;
    WavFormat format;
    uint64_t frames;
    std::vector<uint8_t> trailingChunks;
    uint64_t written = 0;
    bool failed = false;
    int errorNumber = 0;
};
