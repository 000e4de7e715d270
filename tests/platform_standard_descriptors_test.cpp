// A standard descriptor that the program was started without is pointed at the null device before
// anything is opened, so the first file opened does not take its number.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#define close _close
#define dup _dup
#define dup2 _dup2
#define read _read
#else
#include <unistd.h>
#endif

#include "platform/standard_descriptors.h"

namespace {

class StandardDescriptorTest : public testing::TestWithParam<int> {};

// The descriptor is closed and given back around the call; what it was meanwhile is checked after.
TEST_P(StandardDescriptorTest, AClosedOneReadsAsAnEmptyInput) {
    const int descriptor = GetParam();
    std::fflush(nullptr);
    const int saved = dup(descriptor);
    ASSERT_GE(saved, 0);
    close(descriptor);
    OpenClosedStandardDescriptors();
    char byte = 0;
    const int got = static_cast<int>(read(descriptor, &byte, 1));
    const int inUse = dup(descriptor);
    if (inUse >= 0) close(inUse);
    dup2(saved, descriptor);
    close(saved);
    EXPECT_GE(inUse, 0) << "the descriptor is open again";
    EXPECT_LE(got, 0) << "nothing to read from the null device";
}

INSTANTIATE_TEST_SUITE_P(Descriptors, StandardDescriptorTest, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& descriptor) {
                             return std::string(descriptor.param == 0 ? "input" : descriptor.param == 1 ? "output" : "error");
                         });

TEST(StandardDescriptorTest, OpenOnesAreLeftAsTheyAre) {
    struct stat before {};
    ASSERT_EQ(fstat(2, &before), 0);
    OpenClosedStandardDescriptors();
    struct stat after {};
    ASSERT_EQ(fstat(2, &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

}  // namespace
