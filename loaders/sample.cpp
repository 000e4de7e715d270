#include "loaders/sample.h"

#include <algorithm>
#include <optional>

#include "drivers/driver.h"
#include "io/qinput.h"
#include "loaders/load_error.h"
#include "loaders/prepared_sample.h"
#include "loaders/record_reading.h"

namespace {

// Each format flag comes from one bit of the header (note the crossing of loop and sustain bits).
uint16_t FormatOf(uint8_t storageFlags, uint8_t convertFlags) {
    uint16_t format = 0;
    if (storageFlags & SAMPLE_HEADER_16BIT) format |= SAMPLE_16BIT;
    if (storageFlags & SAMPLE_HEADER_LOOP) format |= SAMPLE_LOOP;
    if (storageFlags & SAMPLE_HEADER_SUSTAIN) format |= SAMPLE_SUSTAIN;
    if (storageFlags & SAMPLE_HEADER_PINGPONG) format |= SAMPLE_PINGPONG;
    if (storageFlags & SAMPLE_HEADER_SUSTAIN_PINGPONG) format |= SAMPLE_SUSTAIN_PINGPONG;
    if (convertFlags & SAMPLE_CONVERT_SIGNED) format |= SAMPLE_SIGNED;
    return format;
}

// Keeps a loop inside the first `length` frames; a loop left without frames is switched off, since
// the mixer can only play loops of at least one frame.
void ClampLoop(uint32_t length, uint32_t& begin, uint32_t& end, uint16_t& format, uint16_t loopFlags) {
    end = std::min(end, length);
    begin = std::min(begin, end);
    if (begin == end) format &= static_cast<uint16_t>(~loopFlags);
}

}  // namespace

Sample::~Sample() {
    if (handle >= 0 && driver != nullptr) driver->SampleUnload(handle);
}

uint32_t Sample::Load(Driver& driverIn, QINPUT& stream, uint32_t storeLimit, const LoadOptions& options) {
    driver = &driverIn;
    RequireSignature(stream, "IMPS", LoadError::NotASample);
    stream.ReadBlock(fileName, sizeof fileName);
    globalVolume = ReadU8(stream);
    flags = ReadU8(stream);
    defaultVolume = ReadU8(stream);
    stream.ReadBlock(name, sizeof name);
    convertFlags = ReadU8(stream);
    defaultPan = ReadU8(stream);
    length = stream.ReadDword();
    loopBegin = stream.ReadDword();
    loopEnd = stream.ReadDword();
    c5Speed = stream.ReadDword();
    sustainBegin = stream.ReadDword();
    sustainEnd = stream.ReadDword();
    dataOffset = stream.ReadDword();
    vibratoSpeed = ReadU8(stream);
    vibratoDepth = ReadU8(stream);
    vibratoRate = ReadU8(stream);
    vibratoWaveform = ReadU8(stream);

    handle = -1;
    if (!(flags & SAMPLE_HEADER_HAS_DATA)) return 0;
    const uint32_t fileSize = stream.Size();
    const uint32_t dataStart = std::min(dataOffset, fileSize);
    stream.Seek(static_cast<int32_t>(dataStart), 0);
    if (!options.fullFormat) {
        if (flags & SAMPLE_HEADER_STEREO) RaiseLoadError(LoadError::StereoSamples);
        if (flags & SAMPLE_HEADER_COMPRESSED) RaiseLoadError(LoadError::CompressedSamples);
    }
    format = FormatOf(flags, convertFlags);

    // The header's length is cut to the frames the file really holds, to what the mixer can address
    // and to what the caller allows, here in the record too, so that nothing plays past the stored data.
    QINPUT* source = &stream;
    std::optional<PreparedFrames> prepared;
    if (flags & (SAMPLE_HEADER_STEREO | SAMPLE_HEADER_COMPRESSED)) {
        // Compressed or stereo: as many frames as were decoded, or as both channels hold, and no more,
        // so that a damaged sample keeps what came before the damage and is silent after it. Values
        // walked over to a compressed right channel count against the limit too: samples sharing a
        // long run of blocks would otherwise walk it again and again.
        const uint32_t kept = std::min({length, kMaxSampleFrames, storeLimit});
        prepared.emplace(stream, fileSize, flags, convertFlags, length, kept, storeLimit - kept, options.stereoSamples);
        length = prepared->Frames();
        format |= SAMPLE_SIGNED;  // the prepared frames are signed whatever the stored ones were
        if (prepared->Stereo()) format |= SAMPLE_STEREO;
        source = &prepared->Stream();
    } else {
        const uint32_t frameBytes = (format & SAMPLE_16BIT) ? 2 : 1;
        length = std::min({length, (fileSize - dataStart) / frameBytes, kMaxSampleFrames, storeLimit});
    }
    ClampLoop(length, loopBegin, loopEnd, format, SAMPLE_LOOP | SAMPLE_PINGPONG);
    ClampLoop(length, sustainBegin, sustainEnd, format, SAMPLE_SUSTAIN | SAMPLE_SUSTAIN_PINGPONG);
    handle = driver->SampleLoad(*source, length, loopBegin, loopEnd, format);
    if (!prepared) return length;
    return static_cast<uint32_t>(std::min<uint64_t>(prepared->Work(), UINT32_MAX));
}
