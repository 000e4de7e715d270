#include "loaders/compressed_sample.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "io/qinput.h"

namespace {

// The numbers of the two sample widths.
template <typename Value>
struct CompressedWidth;

template <>
struct CompressedWidth<int8_t> {
    using Sum = uint8_t;                 // the running sums wrap at 8 bits
    static constexpr uint32_t kTop = 9;  // every block starts at this width, and none is wider
    static constexpr uint32_t kNewWidthBits = 3;
    static constexpr uint32_t kRangeMask = 0xFF;
    static constexpr uint32_t kRangeSpan = 8;
    static constexpr uint32_t kBlockValues = kCompressedBlockValues8;
};

template <>
struct CompressedWidth<int16_t> {
    using Sum = uint16_t;
    static constexpr uint32_t kTop = 17;
    static constexpr uint32_t kNewWidthBits = 4;
    static constexpr uint32_t kRangeMask = 0xFFFF;
    static constexpr uint32_t kRangeSpan = 16;
    static constexpr uint32_t kBlockValues = kCompressedBlockValues16;
};

// Eight bytes as a little-endian number.
uint64_t LittleEndian64(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// A block's bits, least significant first, through a 64-bit window. Bits above the `held` ones are
// either 0 or the stream's next bits, so a refill may lay the same bytes over them again.
class BitReader {
public:
    BitReader(const uint8_t* bits, uint32_t byteCount) : next(bits), end(bits + byteCount) {}

    // Makes at least width (at most 25) bits ready; false when the block holds fewer.
    bool Hold(uint32_t width) {
        if (held >= width) return true;
        if (end - next >= 8) {
            // Eight bytes at once, of which those that fit whole are counted in.
            window |= LittleEndian64(next) << held;
            next += (63 - held) >> 3;
            held |= 56;
            return true;
        }
        while (held <= 56 && next < end) {
            window |= uint64_t(*next++) << held;
            held += 8;
        }
        return held >= width;
    }
    uint32_t BitsUsed(const uint8_t* bits) const { return uint32_t(next - bits) * 8 - held; }
    // The next width bits, the first lowest; Hold(width) must have answered true.
    uint32_t Take(uint32_t width) {
        const uint32_t value = uint32_t(window) & ((1u << width) - 1);
        window >>= width;
        held -= width;
        return value;
    }

private:
    const uint8_t* next;
    const uint8_t* end;
    uint64_t window = 0;
    uint32_t held = 0;
};

// A width change gives the new width n, one more when n is at least the current width (which it
// never needs to repeat).
uint32_t ChangedWidth(uint32_t n, uint32_t width) { return n >= width ? n + 1 : n; }

// The values read at a width that announce a width change: lowest .. lowest + span. Below 7 bits the
// one value 1 << (w - 1); up to the top width the 8 (16) values just below the top of the range,
// (mask >> (top - w)) - span / 2 + 1 and on; at the top width those with the top bit set. One table,
// so that telling a value from a change is one comparison.
struct ChangeRange {
    uint32_t lowest;
    uint32_t span;
};

template <typename Width>
constexpr std::array<ChangeRange, Width::kTop + 1> ChangeRanges() {
    std::array<ChangeRange, Width::kTop + 1> ranges{};
    for (uint32_t w = 1; w <= Width::kTop; ++w) {
        if (w < 7)
            ranges[w] = {1u << (w - 1), 0};
        else if (w < Width::kTop)
            ranges[w] = {(Width::kRangeMask >> (Width::kTop - w)) - Width::kRangeSpan / 2 + 1, Width::kRangeSpan - 1};
        else
            ranges[w] = {1u << (w - 1), (1u << (w - 1)) - 1};
    }
    return ranges;
}

template <typename Value>
DecodedBlock DecodeBlockOf(const uint8_t* bits, uint32_t byteCount, uint32_t count, bool twiceSummed, Value* values) {
    using Width = CompressedWidth<Value>;
    using Sum = typename Width::Sum;
    static constexpr std::array<ChangeRange, Width::kTop + 1> kChanges = ChangeRanges<Width>();
    BitReader reader(bits, byteCount);
    uint32_t width = Width::kTop;
    Sum first = 0;
    Sum second = 0;
    uint32_t decoded = 0;
    while (decoded < count) {
        if (!reader.Hold(width)) break;
        const uint32_t v = reader.Take(width);
        const ChangeRange change = kChanges[width];
        if (v - change.lowest <= change.span) {
            if (width < 7) {
                if (!reader.Hold(Width::kNewWidthBits)) break;
                width = ChangedWidth(reader.Take(Width::kNewWidthBits) + 1, width);
            } else if (width < Width::kTop) {
                width = ChangedWidth(v - change.lowest + 1, width);
            } else {
                width = (v + 1) & 0xFF;
                // A width of 0 or above the limit is damage: the block ends here.
                if (width == 0 || width > Width::kTop) break;
            }
            continue;
        }
        // The low width bits sign-extended; at the top width v is below 2^(kTop - 1), and the sums
        // keep only their low bits, so the same sum is right for every width.
        const uint32_t sign = 1u << (width - 1);
        first = Sum(first + ((v ^ sign) - sign));
        second = Sum(second + first);
        values[decoded++] = Value(twiceSummed ? second : first);
    }
    return DecodedBlock{decoded, reader.BitsUsed(bits)};
}

}  // namespace

DecodedBlock DecodeCompressedBlock(const uint8_t* bits, uint32_t byteCount, uint32_t count, bool twiceSummed,
                                   int8_t* values) {
    return DecodeBlockOf(bits, byteCount, count, twiceSummed, values);
}

DecodedBlock DecodeCompressedBlock(const uint8_t* bits, uint32_t byteCount, uint32_t count, bool twiceSummed,
                                   int16_t* values) {
    return DecodeBlockOf(bits, byteCount, count, twiceSummed, values);
}

template <typename Value>
CompressedChannel DecodeCompressedChannel(QINPUT& stream, uint32_t streamEnd, bool twiceSummed, uint32_t frames,
                                          uint32_t keep, uint32_t walkLimit, std::vector<Value>& values) {
    constexpr uint32_t kBlockValues = CompressedWidth<Value>::kBlockValues;
    CompressedChannel channel;
    const int32_t start = stream.Tell();
    uint32_t position = start < 0 ? streamEnd : std::min(uint32_t(start), streamEnd);
    keep = std::min(keep, frames);
    values.clear();
    // Every value takes at least one bit of the data left, so no more than that is reserved.
    values.reserve(size_t(std::min<uint64_t>(keep, uint64_t(streamEnd - position) * 8)));
    std::vector<uint8_t> block;
    bool intact = true;
    for (uint32_t remaining = frames; remaining > 0;) {
        const uint32_t blockValues = std::min(remaining, kBlockValues);
        const bool decoding = intact && channel.decoded < keep;
        if (!decoding && channel.passedOver + blockValues > walkLimit) return channel;
        // Damage of the file itself: a byte count cut by the end, or a block running past it. The run
        // ends there, with what was decoded kept.
        if (streamEnd - position < 2) return channel;
        const uint32_t byteCount = stream.ReadWord();
        position += 2;
        const uint32_t held = std::min(byteCount, streamEnd - position);
        if (decoding) {
            block.resize(held);
            stream.ReadBlock(block.data(), held);
            const uint32_t wanted = std::min(blockValues, keep - channel.decoded);
            values.resize(channel.decoded + wanted);
            const uint32_t got =
                DecodeCompressedBlock(block.data(), held, wanted, twiceSummed, values.data() + channel.decoded).values;
            channel.decoded += got;
            values.resize(channel.decoded);
            // A damaged block ends the decoding: what follows it would not join on.
            intact = got == wanted;
        } else {
            stream.Seek(int32_t(held), 1);
            channel.passedOver += blockValues;
        }
        position += held;
        if (held < byteCount) return channel;
        remaining -= blockValues;
    }
    channel.complete = true;
    return channel;
}

template CompressedChannel DecodeCompressedChannel<int8_t>(QINPUT&, uint32_t, bool, uint32_t, uint32_t, uint32_t,
                                                           std::vector<int8_t>&);
template CompressedChannel DecodeCompressedChannel<int16_t>(QINPUT&, uint32_t, bool, uint32_t, uint32_t, uint32_t,
                                                            std::vector<int16_t>&);
