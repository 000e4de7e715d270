#include "tools/render/wav_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// The chunks' fields, as RIFF lays them out.
constexpr uint32_t kFmtPcmBytes = 16;
constexpr uint32_t kFmtExtendedBytes = 18;  // with cbSize, 0: no more
constexpr uint32_t kFactBytes = 4;
constexpr uint32_t kSamplerBytes = kWavSamplerChunkBytes - 8;
constexpr uint32_t kUnityNote = 60;  // the note the frames sound as they are: C-5
// The most data bytes besides the header: the RIFF size counts everything after its own 8 bytes in 32 bits.
constexpr uint64_t kRiffMostBytes = 0xFFFFFFFFull;

class ChunkBytes {
public:
    void Tag(const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }
    void U16(uint32_t value) {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
    }
    void U32(uint32_t value) {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    std::vector<uint8_t> bytes;
};

bool HostIsLittleEndian() {
    const uint16_t probe = 1;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// WAV samples are little-endian; the mixer writes them in the host's order.
void SwapSampleBytes(uint8_t* bytes, size_t byteCount, size_t sampleBytes) {
    for (size_t i = 0; i + sampleBytes <= byteCount; i += sampleBytes)
        for (size_t a = i, b = i + sampleBytes - 1; a < b; ++a, --b) std::swap(bytes[a], bytes[b]);
}

uint32_t HeaderBytes(const WavFormat& format) { return format.floatSamples ? kWavFloatHeaderBytes : kWavHeaderBytes; }

}  // namespace

std::vector<uint8_t> BuildWavHeader(const WavFormat& format, uint32_t dataBytes, uint32_t extraChunkBytes) {
    const uint32_t blockAlign = format.BytesPerFrame();
    ChunkBytes h;
    h.Tag("RIFF");
    h.U32(HeaderBytes(format) - 8 + dataBytes + extraChunkBytes);
    h.Tag("WAVE");
    h.Tag("fmt ");
    h.U32(format.floatSamples ? kFmtExtendedBytes : kFmtPcmBytes);
    h.U16(format.floatSamples ? kWavFormatFloat : kWavFormatPcm);
    h.U16(format.channels);
    h.U32(format.frameRate);
    h.U32(format.frameRate * blockAlign);
    h.U16(blockAlign);
    h.U16(format.bitsPerSample);
    if (format.floatSamples) {
        h.U16(0);
        h.Tag("fact");
        h.U32(kFactBytes);
        h.U32(blockAlign == 0 ? 0 : dataBytes / blockAlign);
    }
    h.Tag("data");
    h.U32(dataBytes);
    return h.bytes;
}

std::vector<uint8_t> BuildSamplerChunk(uint32_t frameRate, uint32_t loopBegin, uint32_t loopEnd) {
    ChunkBytes c;
    c.Tag("smpl");
    c.U32(kSamplerBytes);
    c.U32(0);  // manufacturer
    c.U32(0);  // product
    c.U32(frameRate == 0 ? 0 : uint32_t(std::lround(1e9 / frameRate)));  // nanoseconds a frame
    c.U32(kUnityNote);
    c.U32(0);  // pitch fraction
    c.U32(0);  // SMPTE format
    c.U32(0);  // SMPTE offset
    c.U32(1);  // loops
    c.U32(0);  // sampler data
    c.U32(0);  // the loop's cue point
    c.U32(0);  // forward
    c.U32(loopBegin);
    c.U32(loopEnd - 1);  // the loop's last frame
    c.U32(0);  // fraction
    c.U32(0);  // plays for ever
    return c.bytes;
}

bool WavWriter::Check(bool ok) {
    if (!ok && !failed) {
        failed = true;
        errorNumber = errno;
    }
    return !failed;
}

bool WavWriter::Begin() {
    const std::vector<uint8_t> header = BuildWavHeader(format, 0);
    return Check(std::fwrite(header.data(), 1, header.size(), file) == header.size());
}

bool WavWriter::AppendFrames(uint8_t* frames, uint32_t frameCount) {
    if (failed) return false;
    const size_t bytes = size_t(frameCount) * format.BytesPerFrame();
    // Room is left for a sampler chunk after the data.
    if (dataBytes + bytes > kRiffMostBytes - (HeaderBytes(format) - 8) - kWavSamplerChunkBytes) {
        errno = EFBIG;
        return Check(false);
    }
    if (format.bitsPerSample > 8 && !HostIsLittleEndian()) SwapSampleBytes(frames, bytes, format.bitsPerSample / 8u);
    dataBytes += bytes;
    return Check(std::fwrite(frames, 1, bytes, file) == bytes);
}

bool WavWriter::Finish(const std::vector<uint8_t>& trailingChunks) {
    if (failed) return false;
    if (!trailingChunks.empty() && !Check(std::fwrite(trailingChunks.data(), 1, trailingChunks.size(), file) ==
                                          trailingChunks.size()))
        return false;
    const std::vector<uint8_t> header = BuildWavHeader(format, uint32_t(dataBytes), uint32_t(trailingChunks.size()));
    return Check(std::fseek(file, 0, SEEK_SET) == 0 &&
                 std::fwrite(header.data(), 1, header.size(), file) == header.size() && std::fflush(file) == 0);
}
