// Keys from a pipe on standard input, and Ctrl-C as a key. (The terminal's mode is tested on the whole
// program under a pseudo-terminal, in play_loop_program_test.)

#ifndef _WIN32

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "platform/console.h"

namespace {

// Standard input becomes the read end of a pipe for the test's lifetime.
class PipedInputTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pipe(ends), 0);
        savedInput = dup(0);
        ASSERT_EQ(dup2(ends[0], 0), 0);
        close(ends[0]);
    }
    void TearDown() override {
        if (ends[1] >= 0) close(ends[1]);
        dup2(savedInput, 0);
        close(savedInput);
    }
    void Type(const char* bytes, size_t count) { ASSERT_EQ(write(ends[1], bytes, count), ssize_t(count)); }
    void EndInput() {
        close(ends[1]);
        ends[1] = -1;
    }

    int ends[2] = {-1, -1};
    int savedInput = -1;
};

TEST_F(PipedInputTest, EachByteIsAKeyAndTheEndOfInputIsNone) {
    EXPECT_EQ(KeyWaiting(), 0);
    Type("a\n\xff", 3);
    EXPECT_NE(KeyWaiting(), 0);
    EXPECT_NE(KeyWaiting(), 0) << "testing does not take the key";
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_NE(KeyWaiting(), 0);
    EXPECT_EQ(ReadKey(), '\n');
    EXPECT_EQ(ReadKey(), 0xFF) << "a key read without testing first";
    EXPECT_EQ(KeyWaiting(), 0);
    EndInput();
    EXPECT_EQ(KeyWaiting(), 0);
    EXPECT_EQ(KeyWaiting(), 0);
    EXPECT_EQ(ReadKey(), -1);
}

TEST_F(PipedInputTest, CtrlCIsAKeyAndStaysOneKey) {
    KeyWaiting();  // takes SIGINT over, as the play loop's first test does
    std::raise(SIGINT);
    EXPECT_NE(KeyWaiting(), 0);
    EXPECT_EQ(ReadKey(), 3);
    EXPECT_EQ(KeyWaiting(), 0);
}

}  // namespace

#endif
