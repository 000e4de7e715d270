/*
 * Scales interleaved PCM value by value in integer arithmetic, alternating the left and right
 * factors for stereo.
 */
#include "platform/linux/volume_scale.h"

namespace {

constexpr uint32_t kWordFull = 0xFFFF;
constexpr int32_t kSilence8 = 128;

int32_t Scale(int32_t value, uint32_t factor) {
    // The 64-bit cast keeps the product signed; int32_t times uint32_t would be unsigned and spoil
    // negative samples.
    return static_cast<int32_t>((static_cast<int64_t>(value) * factor) / kWordFull);
}

}  // namespace

void ScaleByVolume(const uint8_t* in, uint8_t* out, uint32_t count, const WAVEFORMATEX& format, DWORD volume) {
    const uint32_t left = volume & kWordFull;
    // A mono device scales by the left word alone.
    const uint32_t right = format.nChannels == 2 ? volume >> 16 : left;
    const uint32_t bytesPerValue = format.wBitsPerSample / 8u;
    // Each call starts at the left channel, so a buffer scaled in pieces must be cut at whole
    // frames.
    uint32_t channel = 0;
    for (uint32_t at = 0; at + bytesPerValue <= count; at += bytesPerValue) {
        const uint32_t factor = channel == 0 ? left : right;
        channel = (channel + 1) % format.nChannels;
        if (bytesPerValue == 2) {
            // Little-endian signed 16-bit, built from unsigned bytes.
            const auto value = static_cast<int16_t>(static_cast<uint16_t>(in[at] | (in[at + 1] << 8)));
            const auto result = static_cast<uint16_t>(static_cast<int16_t>(Scale(value, factor)));
            out[at] = static_cast<uint8_t>(result & 0xFF);
            out[at + 1] = static_cast<uint8_t>(result >> 8);
        } else {
            // Scaling works around the midpoint: 255 at factor 0x8000 becomes 127, then 63, then
            // 191.
            out[at] = static_cast<uint8_t>(Scale(in[at] - kSilence8, factor) + kSilence8);
        }
    }
}
