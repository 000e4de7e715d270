/*
 * Plays scripted runs of stream operations and compares every result with the script. RunSteps
 * applies a script to one stream, whose position and end state carry over from step to step, so
 * the order within a case matters. The parameterized test gives the same script to a memory stream
 * and to a file stream, each starting fresh. Two separate tests cover what concerns the memory
 * stream alone: a null pointer, and reading from the caller's buffer without a copy.
 */
#include "io/memory_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/it_writer.h"

// QINPUT_MEM as a stream in its own right: each case is a run of operations with the answers that the
// file stream gives, and runs on QINPUT_MEM and, to show that the answers are the file stream's, on
// QINPUT_FP over a file holding the same bytes.

namespace {

enum class Op { Seek, ReadByte, ReadBlock, ReadWord, Eof, Tell, Size, Rewind };

struct Step {
    Op op;
    // For ReadByte this is the byte or -1 at the end; for ReadBlock it is 1 for success and 0 for
    // a short read.
    int32_t expected;            // the operation's result
    int32_t offset = 0;          // Seek: the offset; ReadBlock: the count
    int origin = 0;              // Seek only
    std::vector<uint8_t> bytes;  // ReadBlock: the bytes it must deliver, missing ones as 0
};

// Origin 0 counts from the start, 1 from the current position and 2 from the end. The expected
// result is 0 for success and -1 for a refused seek.
Step Seek(int32_t offset, int origin, int32_t expected) { return {Op::Seek, expected, offset, origin, {}}; }
// The count travels in the offset field, and bytes must hold exactly that many values, including
// the zeros for what the stream can't deliver.
Step Block(int32_t count, int32_t expected, std::vector<uint8_t> bytes) { return {Op::ReadBlock, expected, count, 0, bytes}; }
Step Byte(int32_t expected) { return {Op::ReadByte, expected, 0, 0, {}}; }
Step Word(int32_t expected) { return {Op::ReadWord, expected, 0, 0, {}}; }
Step EndIs(int32_t expected) { return {Op::Eof, expected, 0, 0, {}}; }
Step TellIs(int32_t expected) { return {Op::Tell, expected, 0, 0, {}}; }
Step SizeIs(int32_t expected) { return {Op::Size, expected, 0, 0, {}}; }
Step Rewind() { return {Op::Rewind, 0, 0, 0, {}}; }

struct StreamCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<Step> steps;
};

void PrintTo(const StreamCase& row, std::ostream* out) {
    *out << row.name;
}

void RunSteps(QINPUT& stream, const std::vector<Step>& steps) {
    // Words are put together low byte first, so the bytes 01 02 read as 0x0201. Without this
    // setting the expected words would not be defined by the script.
    stream.littleEndian = 1;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.op) {
            case Op::Seek: EXPECT_EQ(stream.Seek(step.offset, step.origin), step.expected); break;
            case Op::ReadByte: EXPECT_EQ(stream.ReadByte(), step.expected); break;
            case Op::ReadBlock: {
                // The filler 0xEE differs from the 0 expected for missing bytes, so a short read
                // that leaves part of the buffer untouched fails the comparison below.
                std::vector<uint8_t> got(size_t(step.offset), 0xEE);
                EXPECT_EQ(stream.ReadBlock(got.data(), uint32_t(step.offset)), step.expected);
                EXPECT_EQ(got, step.bytes);
                break;
            }
            case Op::ReadWord: EXPECT_EQ(stream.ReadWord(), step.expected); break;
            // Only zero or nonzero counts here, so the two streams may report the end with
            // different nonzero values.
            case Op::Eof: EXPECT_EQ(stream.Eof() != 0, step.expected != 0); break;
            case Op::Tell: EXPECT_EQ(stream.Tell(), step.expected); break;
            case Op::Size: EXPECT_EQ(stream.Size(), uint32_t(step.expected)); break;
            case Op::Rewind: EXPECT_EQ(stream.Rewind(), step.expected); break;
        }
    }
}

class MemoryInputTest : public testing::TestWithParam<StreamCase> {};

TEST_P(MemoryInputTest, AnswersAsTheFileStream) {
    const StreamCase& c = GetParam();
    {
        SCOPED_TRACE("QINPUT_MEM");
        // The stream reads the case's own bytes, which stay alive in the parameter for the whole
        // test.
        QINPUT_MEM stream(c.bytes.data(), uint32_t(c.bytes.size()));
        RunSteps(stream, c.steps);
    }
    {
        SCOPED_TRACE("QINPUT_FP");
        MemoryStream file(c.bytes);
        RunSteps(file.Stream(), c.steps);
    }
}

// The byte at position p is p + 1, so a value read also tells where it came from: after a seek to
// 3, ReadByte gives 4.
const std::vector<uint8_t> kFive = {1, 2, 3, 4, 5};

// The end is noticed by a failing read, not by reaching the last byte: after all five bytes Eof is
// still 0, and a block of 0 succeeds until a read has failed. A successful seek clears the end,
// even one to position 100 of 5; from there a seek of -96 lands on 4 and reads 5. A refused seek
// leaves both the position and the end state alone.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, MemoryInputTest,
    testing::Values(
        StreamCase{"blockEndingOnTheLastByteIsNotTheEnd", kFive,
                   {Block(5, 1, kFive), EndIs(0), Block(0, 1, {}), Byte(-1), EndIs(1), Block(0, 0, {})}},
        StreamCase{"shortBlockGivesZeroForTheMissingBytes", kFive,
                   {Seek(3, 0, 0), Block(4, 0, {4, 5, 0, 0}), EndIs(1), TellIs(5)}},
        StreamCase{"readByteAtTheEnd", kFive, {Seek(0, 2, 0), Byte(-1), EndIs(1), TellIs(5)}},
        StreamCase{"seekClearsTheEnd", kFive, {Block(8, 0, {1, 2, 3, 4, 5, 0, 0, 0}), Seek(1, 0, 0), EndIs(0), Byte(2)}},
        StreamCase{"seekBeyondTheEndSucceedsAndTheNextReadFails", kFive,
                   {Seek(100, 0, 0), EndIs(0), TellIs(100), Byte(-1), EndIs(1), TellIs(100), Block(2, 0, {0, 0}),
                    TellIs(100), Seek(-96, 1, 0), Byte(5)}},
        StreamCase{"seekBeforeTheStartFailsAndChangesNothing", kFive,
                   {Block(8, 0, {1, 2, 3, 4, 5, 0, 0, 0}), Seek(-1, 0, -1), EndIs(1), TellIs(5), Seek(-6, 1, -1),
                    Seek(-6, 2, -1), TellIs(5), Seek(-5, 1, 0), EndIs(0), Byte(1)}},
        StreamCase{"seekFromHereAndFromTheEnd", kFive,
                   {Seek(2, 0, 0), Seek(1, 1, 0), TellIs(3), Byte(4), Seek(-2, 2, 0), TellIs(3), Byte(4)}},
        StreamCase{"rewindAfterTheEndClearsIt", kFive, {Block(9, 0, {1, 2, 3, 4, 5, 0, 0, 0, 0}), Rewind(), EndIs(0), Byte(1)}},
        StreamCase{"sizeKeepsThePosition", kFive, {Seek(2, 0, 0), SizeIs(5), TellIs(2), Byte(3)}},
        StreamCase{"shortWordGivesZeroForTheMissingByte", kFive, {Seek(4, 0, 0), Word(0x0005), EndIs(1)}},
        StreamCase{"wordsInTheDeclaredOrder", {0x01, 0x02}, {Word(0x0201), EndIs(0)}},
        StreamCase{"noBytes", {}, {SizeIs(0), TellIs(0), EndIs(0), Byte(-1), EndIs(1), Seek(0, 2, 0), EndIs(0), TellIs(0)}}),
    CaseName());

// The claimed size of 100 must be ignored for a null pointer. A read then behaves as at the end of
// an empty stream: it fails and fills the block with zeros.
TEST(MemoryInputTest, NullBytesAreNoBytes) {
    QINPUT_MEM stream(nullptr, 100);
    EXPECT_EQ(stream.Size(), 0u);
    uint8_t block[2] = {0xEE, 0xEE};
    EXPECT_EQ(stream.ReadBlock(block, 2), 0);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 0);
}

TEST(MemoryInputTest, TheBytesAreReadWhereTheyLie) {
    std::vector<uint8_t> bytes = {7, 8, 9};
    // Since the stream keeps pointing into the vector, the vector must outlive it and must not be
    // resized while it is in use.
    QINPUT_MEM stream(bytes.data(), uint32_t(bytes.size()));
    bytes[1] = 42;  // not copied: the stream reads the caller's bytes
    stream.Seek(1, 0);
    EXPECT_EQ(stream.ReadByte(), 42);
}

}  // namespace
