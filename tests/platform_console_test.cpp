// Keys from a pipe on standard input, and Ctrl-C as a key. (The terminal's mode is tested on the whole
// program under a pseudo-terminal, in play_loop_program_test.)

#ifndef _WIN32

#include <gtest/gtest.h>

#include <csignal>

#include "platform/console.h"
#include "support/console_redirect.h"

namespace {

// Standard input becomes the read end of a pipe for the test's lifetime.
class PipedInputTest : public testing::Test {
protected:
    PipedInput keys;
};

TEST_F(PipedInputTest, EachByteIsAKeyAndTheEndOfInputIsNone) {
    EXPECT_EQ(KeyWaiting(), 0);
    keys.Type("a\n\xff", 3);
    EXPECT_NE(KeyWaiting(), 0);
    EXPECT_NE(KeyWaiting(), 0) << "testing does not take the key";
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_NE(KeyWaiting(), 0);
    EXPECT_EQ(ReadKey(), '\n');
    EXPECT_EQ(ReadKey(), 0xFF) << "a key read without testing first";
    EXPECT_EQ(KeyWaiting(), 0);
    keys.End();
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
