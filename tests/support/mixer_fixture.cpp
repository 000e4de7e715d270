/*
 * Feeds sample bytes to an offline mixer from memory and renders its output into vectors that a
 * test can compare. Store wraps the frames in a temporary ByteStream that lives only for the
 * SampleLoad call. RenderStoredValues builds on RenderStereo, and each render continues from the
 * mixer state the previous one left.
 */
#include "mixer_fixture.h"

#include <algorithm>
#include <cstring>

ByteStream::ByteStream(std::vector<uint8_t> bytesIn) : bytes(std::move(bytesIn)) { littleEndian = 1; }

int ByteStream::Eof() { return position >= bytes.size() ? 1 : 0; }

int ByteStream::Seek(int32_t offset, int origin) {
    const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(position) : int64_t(bytes.size());
    // Only positions before the start are refused; one past the end is kept, and later reads there
    // yield -1 or zeros.
    if (base + offset < 0) return -1;
    position = size_t(base + offset);
    return 0;
}

int ByteStream::ReadByte() { return position < bytes.size() ? bytes[position++] : -1; }

int ByteStream::ReadBlock(void* buffer, uint32_t count) {
    blockReads.push_back(count);
    auto* out = static_cast<uint8_t*>(buffer);
    // The position test comes first because the unsigned subtraction would wrap after a seek past
    // the end.
    const size_t available = position < bytes.size() ? std::min<size_t>(count, bytes.size() - position) : 0;
    if (available > 0) std::memcpy(out, bytes.data() + position, available);
    std::memset(out + available, 0, count - available);
    // Advances by the full count even on a short read, so Tell can exceed the size.
    position += count;
    return !Eof();
}

int64_t ByteStream::Tell() { return int64_t(position); }

TestMixer::TestMixer(uint16_t poolSize, uint16_t format, IntegerLoop loop, const Sound& sound)
    : OfflineDriver(kOutputMixRate, format, loop) {
    Init();
    SetSound(sound);
    voiceCount = poolSize;
    PlayStart();
}

int32_t TestMixer::Store(const std::vector<int8_t>& frames, uint32_t loopBegin, uint32_t loopEnd,
                         uint16_t format) {
    ByteStream stream(std::vector<uint8_t>(frames.begin(), frames.end()));
    return SampleLoad(stream, uint32_t(frames.size()), loopBegin, loopEnd, format);
}

std::vector<int16_t> TestMixer::RenderStereo(int32_t frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    // Two channels of two bytes make 4 bytes per frame.
    MixBytes(out.data(), frames * 4);
    return out;
}

std::vector<int32_t> TestMixer::RenderStoredValues(int32_t frames) {
    const std::vector<int16_t> stereo = RenderStereo(frames);
    std::vector<int32_t> values;
    // Division truncates toward zero: -25700 gives -100, where an arithmetic shift would give
    // -101.
    for (size_t j = 0; j < stereo.size(); j += 2) values.push_back(stereo[j] / 256);
    return values;
}

std::vector<int8_t> RampFrames(uint32_t length) {
    std::vector<int8_t> frames(length);
    // The unsigned subtraction wraps: i = 0 gives low byte 156, stored as -100; i = 228 gives 128,
    // stored as -128.
    for (uint32_t i = 0; i < length; ++i) frames[i] = int8_t(uint8_t(i - 100));
    return frames;
}
