/*
 * Unpacks a block by reading a field at the current width and taking it either as a change of
 * width or as a difference to add to a running sum. PlainBits hands out the fields, and the sums
 * carry from value to value within the block. Damaged or short data raises no error: the loop
 * stops, and the result tells how many values and bits were used.
 */
#include "support/plain_sample_decoder.h"

namespace {

class PlainBits {
public:
    PlainBits(const uint8_t* bitsIn, uint32_t byteCount) : bits(bitsIn), total(uint64_t(byteCount) * 8) {}
    // The next n bits, the first lowest; false, reading nothing, when fewer are left.
    bool Read(uint32_t n, uint32_t* value) {
        if (used + n > total) return false;
        *value = 0;
        for (uint32_t i = 0; i < n; ++i, ++used) *value |= uint32_t((bits[used / 8] >> (used % 8)) & 1) << i;
        return true;
    }
    uint32_t Used() const { return uint32_t(used); }

private:
    const uint8_t* bits;
    uint64_t total;
    uint64_t used = 0;
};

}  // namespace

DecodedBlock DecodeCompressedBlockPlainly(const uint8_t* bits, uint32_t byteCount, uint32_t count, bool sixteenBit,
                                          bool twiceSummed, std::vector<int16_t>* values) {
    const uint32_t top = sixteenBit ? 17 : 9;
    const uint32_t valueBits = top - 1;
    const uint32_t wrap = 1u << valueBits;
    PlainBits reader(bits, byteCount);
    values->clear();
    uint32_t width = top;
    uint32_t first = 0;
    uint32_t second = 0;
    while (values->size() < count) {
        // A damaged change at the top width can lead here: for 8-bit samples 0x109 gives width 10,
        // and 0x1FF gives 0.
        if (width == 0 || width > top) break;
        uint32_t v = 0;
        if (!reader.Read(width, &v)) break;
        uint32_t newWidth = 0;
        if (width < 7) {
            if (v == 1u << (width - 1)) {
                uint32_t n = 0;
                if (!reader.Read(sixteenBit ? 4 : 3, &n)) break;
                newWidth = n + 1;
            }
        } else if (width < top) {
            // For 8-bit samples at width 7 the border is 63 - 4 = 59, so 60 to 67 stand for new
            // widths 1 to 8 and other values are differences.
            const uint32_t border = sixteenBit ? (0xFFFFu >> (17 - width)) - 8 : (0xFFu >> (9 - width)) - 4;
            if (v > border && v <= border + (sixteenBit ? 16 : 8)) newWidth = v - border;
        } else if (v & (1u << valueBits)) {
            width = (v + 1) & 0xFF;
            continue;
        }
        if (newWidth != 0) {
            // The current width is never named as a new one, so numbers from it upwards move up by
            // one: at width 6, a 6 means 7 while a 5 stays 5.
            width = newWidth >= width ? newWidth + 1 : newWidth;
            continue;
        }
        // Sign-extend the low bits: the low `width` ones below the value's width, else the value's own.
        const uint32_t kept = width < valueBits ? width : valueBits;
        int32_t value = int32_t(v & ((1u << kept) - 1));
        if (value & (1 << (kept - 1))) value -= 1 << kept;
        // wrap is a power of two, so unsigned arithmetic also handles negative differences: 1 plus
        // -2 leaves 255 for an 8-bit sample, stored below as -1.
        first = (first + uint32_t(value)) % wrap;
        second = (second + first) % wrap;
        const uint32_t stored = twiceSummed ? second : first;
        values->push_back(int16_t(stored >= wrap / 2 ? int32_t(stored) - int32_t(wrap) : int32_t(stored)));
    }
    return DecodedBlock{uint32_t(values->size()), reader.Used()};
}
