// The module file is opened for reading; a folder is not a file that can be opened as a module.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/module_file.h"
#include "support/file_bytes.h"
#include "support/render_process.h"

namespace {

TEST(ModuleFileTest, AFileOpensAndAFolderDoesNot) {
    ScratchFolder folder;
    const std::filesystem::path song = folder.Path() / "song.it";
    WriteFileBytes(song, {'I', 'M', 'P', 'M'});
    const std::filesystem::path songs = folder.Path() / "songs.it";
    std::filesystem::create_directory(songs);

    FILE* file = OpenModuleFile(song.string().c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), 'I');
    std::fclose(file);
    EXPECT_EQ(OpenModuleFile(songs.string().c_str()), nullptr);
    EXPECT_EQ(OpenModuleFile((folder.Path() / "absent.it").string().c_str()), nullptr);
}

}  // namespace
