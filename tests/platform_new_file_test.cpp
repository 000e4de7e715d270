/*
 * Checks CreateNewFile, which makes and opens a file only if nothing holds the name, not even a
 * link to a missing target. Each test works in a temporary folder named after itself, emptied
 * before the test and removed after it, so leftovers of an aborted run cannot occupy a name that
 * should be free.
 */
#include "platform/new_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;

class NewFileTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("tarnel-new-file-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(NewFileTest, MakesAFileWhereNothingStands) {
    const fs::path path = folder / "song.wav.part";
    FILE* file = CreateNewFile(path.string().c_str());
    ASSERT_NE(file, nullptr);
    std::fputs("RIFF", file);
    std::fclose(file);
    EXPECT_EQ(ReadWholeFile(path), "RIFF");
}

TEST_F(NewFileTest, RefusesAnExistingFileAndLeavesItAlone) {
    const fs::path path = folder / "song.wav.part";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next call.
    std::ofstream(path) << "kept";
    EXPECT_EQ(CreateNewFile(path.string().c_str()), nullptr);
    EXPECT_EQ(ReadWholeFile(path), "kept");
}

#ifndef _WIN32
TEST_F(NewFileTest, RefusesALinkPlantedUnderTheNameAndLeavesItsTargetAlone) {
    const fs::path victim = folder / "victim";
    std::ofstream(victim) << "kept";
    const fs::path planted = folder / "song.wav.part";
    fs::create_symlink(victim, planted);
    EXPECT_EQ(CreateNewFile(planted.string().c_str()), nullptr);
    EXPECT_EQ(ReadWholeFile(victim), "kept");

    // An existence check that follows links would find nothing here, and a plain open for writing
    // would then create the target. Hence the check that the target is still absent.
    const fs::path dangling = folder / "other.wav.part";
    fs::create_symlink(folder / "nothing-yet", dangling);
    EXPECT_EQ(CreateNewFile(dangling.string().c_str()), nullptr);
    EXPECT_FALSE(fs::exists(folder / "nothing-yet"));
}
#endif

}  // namespace
