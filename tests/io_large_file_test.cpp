// Module files of 2 GiB and more: the stream's size and position are not those of a signed 32-bit
// file offset, and a valid module padded that far loads as it does when short. The padding is a hole
// in the file, so the files take no room on the disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "io/qinput.h"
#include "io/quovel_exception.h"
#include "player/it_loader.h"
#include "player/module.h"
#include "support/file_bytes.h"
#include "support/played_song.h"
#include "support/recording_driver.h"
#include "support/render_process.h"

namespace {

constexpr uint64_t k2GiB = uint64_t(1) << 31;
constexpr uint64_t k4GiB = uint64_t(1) << 32;

class LargeFileTest : public testing::TestWithParam<uint64_t> {
protected:
    // The played song followed by a hole up to the size asked for, opened for reading.
    FILE* OpenPaddedSong(uint64_t size) {
        const std::filesystem::path path = folder.Path() / "padded.it";
        WriteFileBytes(path, PlayedSongBytes());
        std::filesystem::resize_file(path, size);
        file.reset(std::fopen(path.string().c_str(), "rb"));
        return file.get();
    }

    // What loading prints (the summary), or the error line.
    static std::string LoadSummary(QINPUT& stream) {
        RecordingDriver driver;
        testing::internal::CaptureStdout();
        std::string failure;
        try {
            delete ItLoad(driver, stream);
        } catch (const QuovelException& error) {
            failure = std::string("Quovel Error: ") + error.message;
        }
        return testing::internal::GetCapturedStdout() + failure;
    }

    ScratchFolder folder;
    std::unique_ptr<FILE, int (*)(FILE*)> file{nullptr, std::fclose};
};

TEST_P(LargeFileTest, SizeAndPositionHoldPast2GiB) {
    const uint64_t size = GetParam();
    FILE* opened = OpenPaddedSong(size);
    ASSERT_NE(opened, nullptr);
    QINPUT_FP stream(opened);
    ASSERT_EQ(stream.Seek(100, 0), 0);
    EXPECT_EQ(stream.Size(), uint32_t(std::min<uint64_t>(size, UINT32_MAX))) << "file positions are 32-bit";
    EXPECT_EQ(stream.Tell(), 100) << "Size keeps the position";
    ASSERT_EQ(stream.Seek(0, 2), 0);
    EXPECT_EQ(stream.Tell(), int64_t(size));
}

TEST_P(LargeFileTest, APaddedModuleLoadsAsAShortOne) {
    const std::vector<uint8_t> song = PlayedSongBytes();
    const std::filesystem::path shortPath = folder.Path() / "short.it";
    WriteFileBytes(shortPath, song);
    std::unique_ptr<FILE, int (*)(FILE*)> shortFile(std::fopen(shortPath.string().c_str(), "rb"), std::fclose);
    ASSERT_NE(shortFile, nullptr);
    QINPUT_FP shortStream(shortFile.get());
    const std::string expected = LoadSummary(shortStream);
    ASSERT_EQ(expected.find("Quovel Error"), std::string::npos) << expected;

    FILE* opened = OpenPaddedSong(GetParam());
    ASSERT_NE(opened, nullptr);
    QINPUT_FP padded(opened);
    EXPECT_EQ(LoadSummary(padded), expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeFileTest, testing::Values(k2GiB - 1, k2GiB, k2GiB + 4096, k4GiB + 4096),
                         [](const testing::TestParamInfo<uint64_t>& size) { return std::to_string(size.param); });

}  // namespace
