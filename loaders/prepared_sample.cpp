#include "loaders/prepared_sample.h"

#include <algorithm>

#include "io/qinput.h"
#include "loaders/compressed_sample.h"
#include "loaders/sample.h"

namespace {

// Reads count values stored plainly; unsigned ones are made signed.
void ReadPlain(QINPUT& stream, uint32_t count, bool isSigned, int8_t* values) {
    stream.ReadBlock(values, count);
    if (!isSigned)
        for (uint32_t i = 0; i < count; ++i) values[i] = int8_t(uint8_t(values[i]) ^ 0x80);
}

void ReadPlain(QINPUT& stream, uint32_t count, bool isSigned, int16_t* values) {
    stream.ReadWords(reinterpret_cast<uint16_t*>(values), count);
    if (!isSigned)
        for (uint32_t i = 0; i < count; ++i) values[i] = int16_t(uint16_t(values[i]) ^ 0x8000);
}

// One channel for a voice of the mixer: each frame becomes (left + right) / 2, as far as both channels
// reach.
template <typename Value>
void MixDown(std::vector<Value>& left, const std::vector<Value>& right) {
    left.resize(std::min(left.size(), right.size()));
    for (size_t i = 0; i < left.size(); ++i) left[i] = Value((int32_t(left[i]) + int32_t(right[i])) / 2);
}

}  // namespace

PreparedFrames::PreparedFrames(QINPUT& source, uint32_t fileSize, uint8_t storageFlags, uint8_t convertFlags,
                               uint32_t length, uint32_t frameLimit, uint32_t walkLimit, bool keepStereo)
    : stereo(keepStereo && (storageFlags & SAMPLE_HEADER_STEREO)) {
    if (storageFlags & SAMPLE_HEADER_16BIT) {
        frames = Prepare(source, fileSize, storageFlags, convertFlags, length, frameLimit, walkLimit, frames16);
        const uint32_t values = uint32_t(frames16.size());
        stream.emplace(frames16.data(), values * uint32_t(sizeof(int16_t)));
        if (!stream->hostLittleEndian) QINPUT::SwapWords(reinterpret_cast<uint16_t*>(frames16.data()), values);
    } else {
        frames = Prepare(source, fileSize, storageFlags, convertFlags, length, frameLimit, walkLimit, frames8);
        stream.emplace(frames8.data(), uint32_t(frames8.size()));
    }
    stream->littleEndian = 1;
}

template <typename Value>
uint32_t PreparedFrames::Prepare(QINPUT& source, uint32_t fileSize, uint8_t storageFlags, uint8_t convertFlags,
                                 uint32_t length, uint32_t frameLimit, uint32_t walkLimit, std::vector<Value>& values) {
    const bool twoChannels = (storageFlags & SAMPLE_HEADER_STEREO) != 0;
    const uint32_t keep = std::min(length, frameLimit);
    std::vector<Value> right;
    if (storageFlags & SAMPLE_HEADER_COMPRESSED) {
        // Decoded values are signed whatever the conversion flags say of stored ones.
        const bool twiceSummed = (convertFlags & SAMPLE_CONVERT_TWICE_SUMMED) != 0;
        // The right channel's blocks follow the whole run of the left's, which is walked over to them.
        const CompressedChannel left =
            DecodeCompressedChannel(source, fileSize, twiceSummed, length, keep, twoChannels ? walkLimit : 0, values);
        passedOver = left.passedOver;
        CompressedChannel rightChannel;
        if (twoChannels && left.complete)
            rightChannel =
                DecodeCompressedChannel(source, fileSize, twiceSummed, length, uint32_t(values.size()), 0, right);
        work = left.decoded + left.passedOver + left.bytesRead + rightChannel.decoded + rightChannel.bytesRead;
    } else {
        // Stored plainly: all frames of the left channel, then all of the right; a frame is there when
        // its right value is, the left ones lying before.
        const int32_t at = source.Tell();
        const uint64_t leftStart = at < 0 ? fileSize : std::min<uint64_t>(uint32_t(at), fileSize);
        const uint64_t rightStart = leftStart + uint64_t(length) * sizeof(Value);
        const uint64_t rightHeld = rightStart < fileSize ? (fileSize - rightStart) / sizeof(Value) : 0;
        const uint32_t whole = uint32_t(std::min<uint64_t>(keep, rightHeld));
        values.resize(whole);
        right.resize(whole);
        if (whole > 0) {
            const bool isSigned = (convertFlags & SAMPLE_CONVERT_SIGNED) != 0;
            ReadPlain(source, whole, isSigned, values.data());
            source.Seek(int32_t(rightStart), 0);
            ReadPlain(source, whole, isSigned, right.data());
        }
        work = uint64_t(whole) * 2;
    }
    if (!twoChannels) return uint32_t(values.size());
    if (!stereo) {
        MixDown(values, right);
        return uint32_t(values.size());
    }
    // Both channels as far as both reach, the right one's values after the left one's.
    const size_t both = std::min(values.size(), right.size());
    values.resize(both);
    values.insert(values.end(), right.begin(), right.begin() + std::ptrdiff_t(both));
    return uint32_t(both);
}
