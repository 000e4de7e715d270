#include "tools/render/wav_writer.h"

#include <cerrno>
#include <cstring>

namespace {

// Field offsets of the canonical header.
constexpr size_t kRiffSizeAt = 4;
constexpr size_t kFmtChunkAt = 12;
constexpr size_t kFmtSizeAt = 16;
constexpr size_t kFormatTagAt = 20;
constexpr size_t kChannelsAt = 22;
constexpr size_t kFrameRateAt = 24;
constexpr size_t kByteRateAt = 28;
constexpr size_t kBlockAlignAt = 32;
constexpr size_t kBitsAt = 34;
constexpr size_t kDataChunkAt = 36;
constexpr size_t kDataSizeAt = 40;

void PutTag(uint8_t* at, const char* tag) {
    std::memcpy(at, tag, 4);
}

void Put16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

bool HostIsLittleEndian() {
    const uint16_t probe = 1;
    uint8_t first = 0;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// WAV samples are little-endian; the mixer writes them in the host's order.
void SwapSampleBytes(uint8_t* bytes, size_t byteCount) {
    for (size_t i = 0; i + 1 < byteCount; i += 2) {
        const uint8_t low = bytes[i];
        bytes[i] = bytes[i + 1];
        bytes[i + 1] = low;
    }
}

}  // namespace

std::array<uint8_t, kWavHeaderBytes> BuildWavHeader(const WavFormat& format, uint32_t dataBytes) {
    std::array<uint8_t, kWavHeaderBytes> header{};
    uint8_t* h = header.data();
    const uint32_t blockAlign = format.BytesPerFrame();
    PutTag(h, "RIFF");
    Put32(h + kRiffSizeAt, dataBytes + (kWavHeaderBytes - 8));
    PutTag(h + 8, "WAVE");
    PutTag(h + kFmtChunkAt, "fmt ");
    Put32(h + kFmtSizeAt, kWavFmtChunkBytes);
    Put16(h + kFormatTagAt, kWavFormatPcm);
    Put16(h + kChannelsAt, format.channels);
    Put32(h + kFrameRateAt, format.frameRate);
    Put32(h + kByteRateAt, format.frameRate * blockAlign);
    Put16(h + kBlockAlignAt, uint16_t(blockAlign));
    Put16(h + kBitsAt, format.bitsPerSample);
    PutTag(h + kDataChunkAt, "data");
    Put32(h + kDataSizeAt, dataBytes);
    return header;
}

bool WavWriter::Check(bool ok) {
    if (!ok && !failed) {
        failed = true;
        errorNumber = errno;
    }
    return !failed;
}

bool WavWriter::Begin() {
    const auto header = BuildWavHeader(format, 0);
    return Check(std::fwrite(header.data(), 1, header.size(), file) == header.size());
}

bool WavWriter::AppendFrames(uint8_t* frames, uint32_t frameCount) {
    if (failed) return false;
    const size_t bytes = size_t(frameCount) * format.BytesPerFrame();
    if (dataBytes + bytes > kWavMaxDataBytes) {
        errno = EFBIG;
        return Check(false);
    }
    if (format.bitsPerSample == 16 && !HostIsLittleEndian()) SwapSampleBytes(frames, bytes);
    dataBytes += bytes;
    return Check(std::fwrite(frames, 1, bytes, file) == bytes);
}

bool WavWriter::Finish() {
    if (failed) return false;
    const auto header = BuildWavHeader(format, uint32_t(dataBytes));
    return Check(std::fseek(file, 0, SEEK_SET) == 0 &&
                 std::fwrite(header.data(), 1, header.size(), file) == header.size() && std::fflush(file) == 0);
}
