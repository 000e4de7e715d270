// On Windows the program expands its wildcard arguments itself: the matching names in ascending byte
// order, "." and ".." never, a pattern that matches nothing as it stands.

#ifdef _WIN32

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/program_arguments.h"
#include "support/file_bytes.h"
#include "support/render_process.h"

namespace {

// Three files and a folder whose name also ends in .it. The capital in B.it tells byte order from
// alphabetical order: B is 0x42 and a is 0x61, so B.it comes first.
class WildcardTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"B.it", "a.it", "c.txt"}) WriteFileBytes(folder.Path() / name, {'x'});
        std::filesystem::create_directory(folder.Path() / "d.it");
        // Ends in a backslash, so it can stand before a pattern and before each expected name
        // alike: matches keep the folder part of their pattern.
        prefix = folder.Path().string() + "\\";
    }

    ScratchFolder folder;
    std::string prefix;
};

TEST_F(WildcardTest, MatchesComeInByteOrderWithTheirFolder) {
    // The folder d.it is matched like a file.
    EXPECT_EQ(ExpandWildcard(prefix + "*.it"), (std::vector<std::string>{prefix + "B.it", prefix + "a.it", prefix + "d.it"}));
    EXPECT_EQ(ExpandWildcard(prefix + "?.txt"), (std::vector<std::string>{prefix + "c.txt"}));
}

TEST_F(WildcardTest, DotEntriesAreNeverMatches) {
    EXPECT_EQ(ExpandWildcard(prefix + "*"),
              (std::vector<std::string>{prefix + "B.it", prefix + "a.it", prefix + "c.txt", prefix + "d.it"}));
}

// A pattern without a match is kept, so its name can still reach whatever opens the file.
TEST_F(WildcardTest, WhatMatchesNothingOrHasNoWildcardStaysAsItIs) {
    EXPECT_EQ(ExpandWildcard(prefix + "*.mod"), (std::vector<std::string>{prefix + "*.mod"}));
    EXPECT_EQ(ExpandWildcard(prefix + "a.it"), (std::vector<std::string>{prefix + "a.it"}));
}

TEST_F(WildcardTest, EveryArgumentButTheProgramIsExpanded) {
    // The program's name has a wildcard too, to show that the first argument is passed over. The
    // strings are named variables because argv points into them.
    std::string program = "tarnel*.exe";
    std::string pattern = prefix + "*.it";
    std::string plain = "x.it";
    char* argv[] = {program.data(), pattern.data(), plain.data()};
    const ProgramArguments arguments(3, argv);
    // The program, three matches and the plain name make five, so the plain name is at index 4.
    ASSERT_EQ(arguments.Count(), 5);
    EXPECT_STREQ(arguments.At(0), "tarnel*.exe");
    EXPECT_EQ(arguments.At(1), prefix + "B.it");
    EXPECT_EQ(arguments.At(4), std::string("x.it"));
}

}  // namespace

#endif
