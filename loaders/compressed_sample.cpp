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
// either 0 or the stream's next bits, so a top-up may lay the same bytes over them again.
class BitReader {
public:
    BitReader(const uint8_t* bits, uint32_t byteCount) : next(bits), end(bits + byteCount) {}

    // At least 56 bits ready, from eight bytes read at once, of which those that fit whole are
    // counted in; false, changing nothing, within eight bytes of the block's end.
    bool TopUp() {
        if (end - next < 8) return false;
        window |= LittleEndian64(next) << held;
        next += (63 - held) >> 3;
        held |= 56;
        return true;
    }
    // At least width (at most 25) bits ready: eight bytes at a time, byte by byte near the block's end;
    // false when the block holds fewer.
    bool Hold(uint32_t width) {
        if (held >= width || TopUp()) return true;
        while (held <= 56 && next < end) {
            window |= uint64_t(*next++) << held;
            held += 8;
        }
        return held >= width;
    }
    // The next width bits, the first lowest; they must be ready. mask is (1 << width) - 1.
    uint32_t Take(uint32_t width, uint32_t mask) {
        const uint32_t value = uint32_t(window) & mask;
        window >>= width;
        held -= width;
        return value;
    }
    uint32_t BitsUsed(const uint8_t* bits) const { return uint32_t(next - bits) * 8 - held; }

private:
    const uint8_t* next;
    const uint8_t* end;
    uint64_t window = 0;
    uint32_t held = 0;
};

// A width change gives the new width n, one more when n is at least the current width (which it
// never needs to repeat).
uint32_t ChangedWidth(uint32_t n, uint32_t width) { return n >= width ? n + 1 : n; }

// What the decoder needs of a width w, looked up once a read: its mask, its sign bit, and the values
// that announce a width change, lowest .. lowest + span. Below 7 bits the one value 1 << (w - 1); up
// to the top width the 8 (16) values just below the top of the range, (mask >> (top - w)) - span / 2
// + 1 and on; at the top width those with the top bit set. So telling a value from a change is one
// comparison, and no shift by the width is left but the window's.
struct WidthCodes {
    uint32_t mask;
    uint32_t sign;
    uint32_t lowest;
    uint32_t span;
};

template <typename Width>
constexpr std::array<WidthCodes, Width::kTop + 1> WidthTable() {
    std::array<WidthCodes, Width::kTop + 1> table{};
    for (uint32_t w = 1; w <= Width::kTop; ++w) {
        table[w].mask = (1u << w) - 1;
        table[w].sign = 1u << (w - 1);
        if (w < 7) {
            table[w].lowest = 1u << (w - 1);
        } else if (w < Width::kTop) {
            table[w].lowest = (Width::kRangeMask >> (Width::kTop - w)) - Width::kRangeSpan / 2 + 1;
            table[w].span = Width::kRangeSpan - 1;
        } else {
            table[w].lowest = 1u << (w - 1);
            table[w].span = (1u << (w - 1)) - 1;
        }
    }
    return table;
}

// The state of one block's decoding between runs of values.
template <typename Value>
struct BlockDecoding {
    using Sum = typename CompressedWidth<Value>::Sum;
    BitReader reader;
    Value* values;
    uint32_t count;
    uint32_t decoded = 0;
    Sum first = 0;
    Sum second = 0;
};

// The values of one run at the width kWidth, known when compiled, so that its mask and codes are
// constants: until a value announces a width change (true, the value in *change), or the count is
// reached or the bits run out (false). After a top-up the window holds the bits of kPerTopUp reads,
// which are taken without a test of the bits held or of the count.
template <typename Value, bool kTwiceSummed, uint32_t kWidth>
inline bool DecodeRun(BlockDecoding<Value>& decoding, uint32_t* change) {
    using Width = CompressedWidth<Value>;
    using Sum = typename Width::Sum;
    constexpr WidthCodes kCodes = WidthTable<Width>()[kWidth];
    constexpr uint32_t kPerTopUp = 56 / kWidth;
    BitReader& reader = decoding.reader;
    // One read: false for a width change, else the value is stored.
    auto read = [&]() {
        const uint32_t v = reader.Take(kWidth, kCodes.mask);
        if (v - kCodes.lowest <= kCodes.span) {
            *change = v;
            return false;
        }
        // The low bits sign-extended; at the top width v is below 2^(kTop - 1), and the sums keep only
        // their low bits, so the same sum is right for every width.
        decoding.first = Sum(decoding.first + ((v ^ kCodes.sign) - kCodes.sign));
        if (kTwiceSummed) decoding.second = Sum(decoding.second + decoding.first);
        decoding.values[decoding.decoded++] = Value(kTwiceSummed ? decoding.second : decoding.first);
        return true;
    };
    for (;;) {
        if (decoding.count - decoding.decoded >= kPerTopUp && reader.TopUp()) {
            for (uint32_t k = 0; k < kPerTopUp; ++k)
                if (!read()) return true;
        } else {
            if (decoding.decoded == decoding.count || !reader.Hold(kWidth)) return false;
            if (!read()) return true;
        }
    }
}

// The run decoder of kWidth where the sample's values have that width (8-bit ones stop at 9).
template <typename Value, bool kTwiceSummed, uint32_t kWidth>
inline bool DecodeRunIfWidth(BlockDecoding<Value>& decoding, uint32_t* change) {
    if constexpr (kWidth <= CompressedWidth<Value>::kTop) return DecodeRun<Value, kTwiceSummed, kWidth>(decoding, change);
    return false;
}

// The run at the width given (1 .. kTop), through the run decoder of that width: one jump.
template <typename Value, bool kTwiceSummed>
inline bool DecodeRunAt(uint32_t width, BlockDecoding<Value>& decoding, uint32_t* change) {
    switch (width) {
        case 1: return DecodeRunIfWidth<Value, kTwiceSummed, 1>(decoding, change);
        case 2: return DecodeRunIfWidth<Value, kTwiceSummed, 2>(decoding, change);
        case 3: return DecodeRunIfWidth<Value, kTwiceSummed, 3>(decoding, change);
        case 4: return DecodeRunIfWidth<Value, kTwiceSummed, 4>(decoding, change);
        case 5: return DecodeRunIfWidth<Value, kTwiceSummed, 5>(decoding, change);
        case 6: return DecodeRunIfWidth<Value, kTwiceSummed, 6>(decoding, change);
        case 7: return DecodeRunIfWidth<Value, kTwiceSummed, 7>(decoding, change);
        case 8: return DecodeRunIfWidth<Value, kTwiceSummed, 8>(decoding, change);
        case 9: return DecodeRunIfWidth<Value, kTwiceSummed, 9>(decoding, change);
        case 10: return DecodeRunIfWidth<Value, kTwiceSummed, 10>(decoding, change);
        case 11: return DecodeRunIfWidth<Value, kTwiceSummed, 11>(decoding, change);
        case 12: return DecodeRunIfWidth<Value, kTwiceSummed, 12>(decoding, change);
        case 13: return DecodeRunIfWidth<Value, kTwiceSummed, 13>(decoding, change);
        case 14: return DecodeRunIfWidth<Value, kTwiceSummed, 14>(decoding, change);
        case 15: return DecodeRunIfWidth<Value, kTwiceSummed, 15>(decoding, change);
        case 16: return DecodeRunIfWidth<Value, kTwiceSummed, 16>(decoding, change);
        case 17: return DecodeRunIfWidth<Value, kTwiceSummed, 17>(decoding, change);
        default: return false;
    }
}

template <typename Value, bool kTwiceSummed>
DecodedBlock DecodeBlockOf(const uint8_t* bits, uint32_t byteCount, uint32_t count, Value* values) {
    using Width = CompressedWidth<Value>;
    static constexpr std::array<WidthCodes, Width::kTop + 1> kWidths = WidthTable<Width>();
    BlockDecoding<Value> decoding{BitReader(bits, byteCount), values, count};
    BitReader& reader = decoding.reader;
    uint32_t width = Width::kTop;
    uint32_t v = 0;
    while (DecodeRunAt<Value, kTwiceSummed>(width, decoding, &v)) {
        if (width < 7) {
            if (!reader.Hold(Width::kNewWidthBits)) break;
            width = ChangedWidth(reader.Take(Width::kNewWidthBits, (1u << Width::kNewWidthBits) - 1) + 1, width);
        } else if (width < Width::kTop) {
            width = ChangedWidth(v - kWidths[width].lowest + 1, width);
        } else {
            width = (v + 1) & 0xFF;
            // A width of 0 or above the limit is damage: the block ends here.
            if (width == 0 || width > Width::kTop) break;
        }
    }
    return DecodedBlock{decoding.decoded, reader.BitsUsed(bits)};
}

template <typename Value>
DecodedBlock DecodeBlockOf(const uint8_t* bits, uint32_t byteCount, uint32_t count, bool twiceSummed, Value* values) {
    if (twiceSummed) return DecodeBlockOf<Value, true>(bits, byteCount, count, values);
    return DecodeBlockOf<Value, false>(bits, byteCount, count, values);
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
            channel.bytesRead += held;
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
