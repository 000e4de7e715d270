#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "io/memory_input.h"

class QINPUT;

// The frames of a compressed and/or stereo sample made into the plain form that the driver's
// SampleLoad reads: signed values, 16-bit little-endian for a 16-bit sample, else 8-bit. Compressed data
// are decoded; stereo ones are mixed down to (left + right) / 2, or kept as both channels, all left
// values then all right ones (SAMPLE_STEREO). Frames that the file does not hold whole (a channel cut by
// the end of the file, a damaged block) are not prepared, as the frames of a plain sample are cut to
// what its file holds.
class PreparedFrames {
public:
    // Reads the data at the stream's position, and nothing at or past fileSize. storageFlags and
    // convertFlags are the sample header's, length its frames. At most frameLimit frames are prepared;
    // the blocks of at most walkLimit more values are walked over to find a compressed right channel.
    // keepStereo: a stereo sample keeps both channels.
    PreparedFrames(QINPUT& stream, uint32_t fileSize, uint8_t storageFlags, uint8_t convertFlags, uint32_t length,
                   uint32_t frameLimit, uint32_t walkLimit, bool keepStereo);
    PreparedFrames(const PreparedFrames&) = delete;
    PreparedFrames& operator=(const PreparedFrames&) = delete;

    uint32_t Frames() const { return frames; }
    // Both channels kept.
    bool Stereo() const { return stereo; }
    // Values walked over without being prepared, on the way to a compressed right channel.
    uint64_t PassedOver() const { return passedOver; }
    // The work of preparing them, for the load's budget: every value decoded or read from either
    // channel, kept or not, every value walked over, and every byte of a compressed block read.
    uint64_t Work() const { return work; }
    // The prepared frames, positioned at the first, to be read as SAMPLE_SIGNED values of the
    // sample's width. Valid while this object lives.
    QINPUT& Stream() { return *stream; }

private:
    // The frames into values, a channel after the other; the frames prepared.
    template <typename Value>
    uint32_t Prepare(QINPUT& source, uint32_t fileSize, uint8_t storageFlags, uint8_t convertFlags, uint32_t length,
                     uint32_t frameLimit, uint32_t walkLimit, std::vector<Value>& values);

    std::vector<int8_t> frames8;    // the values of an 8-bit sample
    std::vector<int16_t> frames16;  // the values of a 16-bit sample, little-endian
    uint32_t frames = 0;
    bool stereo = false;
    uint64_t passedOver = 0;
    uint64_t work = 0;
    std::optional<QINPUT_MEM> stream;
};
