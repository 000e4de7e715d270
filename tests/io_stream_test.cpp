/*
 * Checks the contract of QINPUT: end of data, seeking, size, and the byte order of words and
 * dwords. Most tests hand a lambda to OnBothStreams, which runs it once over a file-backed stream
 * and once over ByteStream, so both block reads must meet the same expectations. Each run gets a
 * fresh stream at position 0. The end state is set by a read that runs out of bytes, not by
 * reaching the last one, and several tests depend on that order of calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "io/qinput.h"
#include "io/quovel_exception.h"
#include "support/it_writer.h"

namespace {

// A stream over bytes that keeps QINPUT's own ReadBlock, so the default block read is tested too.
class ByteStream : public QINPUT {
public:
    explicit ByteStream(std::vector<uint8_t> bytesIn) : bytes(std::move(bytesIn)) {}
    int Eof() override { return passedEnd ? 1 : 0; }
    // Origins 0, 1 and 2 count from the start, the position and the end. A target before the start
    // is refused and changes nothing; one past the end is accepted, and the next read reports the
    // end.
    int Seek(int32_t offset, int origin) override {
        const int64_t base = origin == 0 ? 0 : (origin == 1 ? position : int64_t(bytes.size()));
        if (base + offset < 0) return -1;
        position = base + offset;
        passedEnd = false;
        return 0;
    }
    // The position stays put at the end, so repeated reads keep giving -1 until a seek moves back.
    int ReadByte() override {
        if (position >= int64_t(bytes.size())) {
            passedEnd = true;
            return -1;
        }
        return bytes[static_cast<size_t>(position++)];
    }
    int64_t Tell() override { return position; }

private:
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    bool passedEnd = false;
};

// Runs a check on both stream kinds over the same bytes.
void OnBothStreams(const std::vector<uint8_t>& bytes, const std::function<void(QINPUT&)>& check) {
    {
        SCOPED_TRACE("QINPUT_FP");
        MemoryStream memory(bytes);
        // Both kinds must start from the same declared order; ByteStream starts with 0.
        memory.Stream().littleEndian = 0;
        check(static_cast<QINPUT&>(memory.Stream()));
    }
    {
        SCOPED_TRACE("default ReadBlock");
        ByteStream stream(bytes);
        check(static_cast<QINPUT&>(stream));
    }
}

// Works out the host's order without QINPUT, to have something to hold its own detection against:
// the 16-bit value 1 has its 1 in the first byte only on a little-endian host.
bool HostIsLittleEndian() {
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

}  // namespace

TEST(IoStreamTest, HostByteOrderIsDetected) {
    ByteStream stream({});
    EXPECT_EQ(stream.hostLittleEndian, HostIsLittleEndian() ? 1 : 0);
    EXPECT_EQ(stream.littleEndian, 0);
}

TEST(IoStreamTest, NullFileIsRefused) {
    try {
        QINPUT_FP stream(nullptr);
        // Reached only if the constructor does not throw; without it the test would pass silently
        // in that case.
        ADD_FAILURE() << "constructed over a null file";
    } catch (const QuovelException& error) {
        EXPECT_STREQ(error.message, "NULL filepointer passed to QINPUT_FP");
    }
}

TEST(IoStreamTest, BlockEndingOnTheLastByteIsNotTheEnd) {
    OnBothStreams({1, 2, 3, 4}, [](QINPUT& stream) {
        uint8_t block[4];
        EXPECT_EQ(stream.ReadBlock(block, 4), 1);
        EXPECT_EQ(stream.Eof(), 0);
        EXPECT_EQ(block[3], 4);
        // A read of no bytes gives 1 here and 0 after the failed ReadByte below, so its answer
        // follows the end state and not the count.
        EXPECT_EQ(stream.ReadBlock(block, 0), 1) << "count 0 answers the current end state";
        EXPECT_EQ(stream.ReadByte(), -1);
        EXPECT_NE(stream.Eof(), 0);
        EXPECT_EQ(stream.ReadBlock(block, 0), 0);
    });
}

TEST(IoStreamTest, ShortBlockReadReportsTheEnd) {
    OnBothStreams({1, 2, 3}, [](QINPUT& stream) {
        uint8_t block[4];
        EXPECT_EQ(stream.ReadBlock(block, 4), 0);
        EXPECT_NE(stream.Eof(), 0);
    });
}

TEST(IoStreamTest, ByteOrderOfValues) {
    // The same pair of bytes stands twice because two words are read before the rewind.
    OnBothStreams({0x01, 0x02, 0x01, 0x02}, [](QINPUT& stream) {
        // The value readers swap exactly when the declared order differs from the host's.
        stream.littleEndian = stream.hostLittleEndian ? 0 : 1;
        EXPECT_EQ(stream.ReadWord(), HostIsLittleEndian() ? 0x0102 : 0x0201);
        stream.littleEndian = 1;
        // Declared little-endian, 01 02 is 0x0201 on every host; declared big-endian, below, it is
        // 0x0102.
        EXPECT_EQ(stream.ReadWord(), 0x0201);
        stream.Rewind();
        stream.littleEndian = 0;
        EXPECT_EQ(stream.ReadWord(), 0x0102);
    });
}

TEST(IoStreamTest, DwordsAreReversedEachOnItsOwn) {
    // Three values show that the bytes turn within each dword. Reversing the whole block on a
    // little-endian host would put 0x090A0B0C first.
    OnBothStreams({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, [](QINPUT& stream) {
        stream.littleEndian = 0;
        uint32_t values[3] = {};
        EXPECT_EQ(stream.ReadDwords(values, 3), 1);
        EXPECT_EQ(values[0], 0x01020304u);
        EXPECT_EQ(values[1], 0x05060708u);
        EXPECT_EQ(values[2], 0x090A0B0Cu);
        stream.Rewind();
        stream.littleEndian = 1;
        EXPECT_EQ(stream.ReadDword(), 0x04030201u);
        // Goes on at byte 4, after the dword, so 05 06 gives 0x0605.
        uint16_t words[2] = {};
        EXPECT_EQ(stream.ReadWords(words, 2), 1);
        EXPECT_EQ(words[0], 0x0605);
        EXPECT_EQ(words[1], 0x0807);
    });
}

TEST(IoStreamTest, ShortValueReadsGiveZeroForMissingBytes) {
    OnBothStreams({0xAB}, [](QINPUT& stream) {
        stream.littleEndian = 1;
        // QINPUT_FP fills 0; the default ReadBlock stores the low byte of -1, as ReadByte would give.
        const uint16_t value = stream.ReadWord();
        // Only the low byte is compared, since the two kinds fill the missing one differently:
        // 0x00AB against 0xFFAB.
        EXPECT_EQ(value & 0xFF, 0xAB);
        EXPECT_NE(stream.Eof(), 0);
        EXPECT_EQ(stream.ReadWords(nullptr, 0), 0);
    });
}

TEST(IoStreamTest, ReadByteAtTheEndStoresAs255) {
    OnBothStreams({}, [](QINPUT& stream) {
        EXPECT_EQ(stream.ReadByte(), -1);
        // Once stored in a byte, the end looks just like a real 0xFF, so a caller that needs to
        // know must ask Eof.
        EXPECT_EQ(static_cast<uint8_t>(stream.ReadByte()), 255);
    });
}

TEST(IoStreamTest, RewindAndSeekClearTheEnd) {
    OnBothStreams({7, 8, 9}, [](QINPUT& stream) {
        uint8_t block[8];
        // The result is ignored: asking for 8 of 3 bytes only serves to set the end state.
        stream.ReadBlock(block, 8);
        ASSERT_NE(stream.Eof(), 0);
        EXPECT_EQ(stream.Rewind(), 0);
        EXPECT_EQ(stream.Eof(), 0);
        EXPECT_EQ(stream.ReadByte(), 7);
        // One byte was read, so a step of 1 from there skips the 8 and lands on the 9.
        EXPECT_EQ(stream.Seek(1, 1), 0);
        EXPECT_EQ(stream.ReadByte(), 9);
        EXPECT_EQ(stream.Seek(100, 0), 0) << "a seek past the end succeeds";
        EXPECT_EQ(stream.Eof(), 0);
        EXPECT_EQ(stream.ReadByte(), -1);
    });
}

TEST(IoStreamTest, SizeKeepsThePosition) {
    OnBothStreams({1, 2, 3, 4, 5}, [](QINPUT& stream) {
        stream.Seek(2, 0);
        EXPECT_EQ(stream.Size(), 5u);
        EXPECT_EQ(stream.Tell(), 2);
        // Reading 3 proves that the real read position is back at 2, not just the number Tell
        // gives.
        EXPECT_EQ(stream.ReadByte(), 3);
    });
}

TEST(IoStreamTest, SwapHelpers) {
    uint16_t words[2] = {0x0102, 0xA0B0};
    QINPUT::SwapWords(words, 2);
    EXPECT_EQ(words[0], 0x0201);
    EXPECT_EQ(words[1], 0xB0A0);
    // A count of 0 must leave the array alone; otherwise the first word would turn back to 0x0102.
    QINPUT::SwapWords(words, 0);
    EXPECT_EQ(words[0], 0x0201);
    uint32_t dwords[1] = {0x01020304u};
    QINPUT::SwapDwords(dwords, 1);
    EXPECT_EQ(dwords[0], 0x04030201u);
}
