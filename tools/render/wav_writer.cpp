/*
 * Builds a WAV header and a sampler chunk in memory, and writes a file whose sizes are settled
 * before its first frame. Begin goes first, then AppendFrames as often as needed, then Finish. The
 * header is never revisited: AppendFrames cuts what exceeds the announced length and Finish fills
 * what is missing, which keeps its sizes true. Check remembers the first failure, after which
 * those two write nothing more. The stream is left open for its owner to close.
 */
#include "tools/render/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// The chunks' fields, as RIFF lays them out.
constexpr uint32_t kFmtPcmBytes = 16;
constexpr uint32_t kFmtExtendedBytes = 18;  // with cbSize, 0: no more
constexpr uint32_t kFactBytes = 4;
constexpr uint32_t kDs64Bytes = 28;         // RIFF size, data size, frame count, an empty table
// A chunk's size field leaves out its own tag and size, 8 bytes: 68 - 8 = 60, the fifteen 32-bit
// fields that follow.
constexpr uint32_t kSamplerBytes = kWavSamplerChunkBytes - 8;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint32_t kUnityNote = 60;  // the note the frames sound as they are: C-5
constexpr uint64_t kMost32 = 0xFFFFFFFFull;  // a 32-bit size; in RF64, "see ds64"
constexpr size_t kSilenceFrames = 4096;

// Collects fields in little-endian order on any host, since the bytes are taken by shifts and not
// from memory.
class ChunkBytes {
public:
    void Tag(const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }
    void U16(uint32_t value) {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
    }
    // Keeps the low 32 bits only, so a value that may be larger has to be bounded by the caller.
    void U32(uint64_t value) {
        U16(uint32_t(value & 0xFFFF));
        U16(uint32_t(value >> 16 & 0xFFFF));
    }
    void U64(uint64_t value) {
        U32(value & kMost32);
        U32(value >> 32);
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

}  // namespace

std::vector<uint8_t> BuildWavHeader(const WavFormat& format, uint64_t frames, uint32_t trailingBytes) {
    const uint32_t blockAlign = format.BytesPerFrame();
    const uint64_t dataBytes = frames * blockAlign;
    const uint32_t fmtBytes = format.floatSamples ? kFmtExtendedBytes : kFmtPcmBytes;
    const uint32_t factChunk = format.floatSamples ? 8 + kFactBytes : 0;
    // Everything after the RIFF size field. For 100 stereo 16-bit PCM frames: 4 + 24 + 0 + 8 + 400
    // = 436, 8 less than the file's 444 bytes.
    const uint64_t riffBytes = 4 + (8 + fmtBytes) + factChunk + 8 + dataBytes + trailingBytes;
    const bool rf64 = riffBytes > kMost32;
    ChunkBytes h;
    h.Tag(rf64 ? "RF64" : "RIFF");
    h.U32(rf64 ? kMost32 : riffBytes);
    h.Tag("WAVE");
    if (rf64) {
        h.Tag("ds64");
        h.U32(kDs64Bytes);
        // The sum above was taken without the ds64 chunk, which exists only in this form, so its
        // 36 bytes are added here.
        h.U64(riffBytes + 8 + kDs64Bytes);
        h.U64(dataBytes);
        h.U64(frames);
        h.U32(0);
    }
    h.Tag("fmt ");
    h.U32(fmtBytes);
    h.U16(format.floatSamples ? kFormatFloat : kFormatPcm);
    h.U16(format.channels);
    h.U32(format.frameRate);
    h.U32(uint64_t(format.frameRate) * blockAlign);
    h.U16(blockAlign);
    h.U16(format.bitsPerSample);
    if (format.floatSamples) {
        h.U16(0);
        h.Tag("fact");
        h.U32(kFactBytes);
        // A count too large for the field is held at all ones; the ds64 chunk has the true one.
        h.U32(std::min(frames, kMost32));
    }
    h.Tag("data");
    h.U32(rf64 ? kMost32 : dataBytes);
    return h.bytes;
}

std::vector<uint8_t> BuildSamplerChunk(uint32_t frameRate, uint32_t loopBegin, uint32_t loopEnd) {
    ChunkBytes c;
    c.Tag("smpl");
    c.U32(kSamplerBytes);
    c.U32(0);  // manufacturer
    c.U32(0);  // product
    // Rounded to the nearest: 44100 gives 22676. A rate of 0 would divide by zero.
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
    // The end given is exclusive and the field inclusive: a loop of 0 to 100 stores 99. An end of
    // 0 would wrap round, so loopEnd must be at least 1.
    c.U32(loopEnd - 1);  // the loop's last frame
    c.U32(0);  // fraction
    c.U32(0);  // plays for ever
    return c.bytes;
}

bool WavWriter::Check(bool ok) {
    // errno is taken at the first failure only, so a later one cannot replace it. Call this
    // straight after the operation, before anything else can change errno.
    if (!ok && !failed) {
        failed = true;
        errorNumber = errno;
    }
    return !failed;
}

bool WavWriter::Begin() {
    const std::vector<uint8_t> header = BuildWavHeader(format, frames, uint32_t(trailingChunks.size()));
    return Check(std::fwrite(header.data(), 1, header.size(), file) == header.size());
}

uint64_t WavWriter::FileBytes() const {
    return BuildWavHeader(format, frames, uint32_t(trailingChunks.size())).size() + frames * format.BytesPerFrame() +
           trailingChunks.size();
}

bool WavWriter::AppendFrames(uint8_t* samples, uint32_t frameCount) {
    if (failed) return false;
    // written never passes frames, so the difference cannot wrap; once all frames are in, count is
    // 0.
    const size_t count = size_t(std::min<uint64_t>(frameCount, frames - written));
    const size_t bytes = count * format.BytesPerFrame();
    // The swap is done in place, so on a big-endian host the caller's buffer comes back changed.
    if (format.bitsPerSample > 8 && !HostIsLittleEndian()) SwapSampleBytes(samples, bytes, format.bitsPerSample / 8u);
    written += count;
    return Check(std::fwrite(samples, 1, bytes, file) == bytes);
}

bool WavWriter::Finish() {
    // Zero bytes are silence both as signed 16-bit and as float samples. With 10000 frames
    // missing, the one buffer serves for 4096, 4096 and 1808.
    std::vector<uint8_t> silence(std::min<uint64_t>(frames - written, kSilenceFrames) * format.BytesPerFrame());
    // The test of failed is needed to end the loop: after a failure AppendFrames returns without
    // advancing written.
    while (!failed && written < frames)
        AppendFrames(silence.data(), uint32_t(std::min<uint64_t>(frames - written, kSilenceFrames)));
    if (failed) return false;
    if (!trailingChunks.empty() &&
        !Check(std::fwrite(trailingChunks.data(), 1, trailingChunks.size(), file) == trailingChunks.size()))
        return false;
    // Buffered bytes may fail only when they are flushed, so this result counts as a write too.
    return Check(std::fflush(file) == 0);
}
