// What Init raises when the buffer block or the device cannot be had, and that the block is then freed
// exactly once.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <string>

#include "drivers/waveout.h"
#include "io/quovel_exception.h"
#include "support/case_name.h"
#include "support/counted_global_memory.h"
#include "support/test_wave_device.h"

namespace {

// Each test keeps its driver in an inner scope, so the destructor has run before the last counts
// are read and before TearDown takes the device away.
class WaveOutOpenErrorTest : public testing::Test {
protected:
    void SetUp() override {
        InstallWaveDevice(&device);
        // Later counts are compared with these starting values, so blocks held before the test do
        // not matter.
        blocksBefore = GlobalBlocksHeld();
        misusesBefore = GlobalFreeMisuses();
    }
    void TearDown() override { InstallWaveDevice(nullptr); }

    // The message Init raised, or "" when it raised nothing.
    static std::string InitFailure(WaveOutDriver& driver) {
        // A missing exception gives an empty string, which equals none of the messages expected
        // here, so the comparison fails.
        try {
            driver.Init();
        } catch (QuovelException error) {
            return error.message;
        }
        return "";
    }

    TestWaveDevice device;
    int blocksBefore = 0;
    int misusesBefore = 0;
};

struct OpenErrorCase {
    const char* name;
    MMRESULT answer;
    const char* message;
};

void PrintTo(const OpenErrorCase& row, std::ostream* out) {
    *out << row.name;
}

class WaveOutOpenAnswerTest : public WaveOutOpenErrorTest, public testing::WithParamInterface<OpenErrorCase> {};

TEST_P(WaveOutOpenAnswerTest, RaisesTheMessageAndTheDestructorFreesTheBlockOnce) {
    device.openAnswer = GetParam().answer;
    {
        WaveOutDriver driver;
        EXPECT_EQ(InitFailure(driver), GetParam().message);
        // A refused open does not release the block inside Init; the drop back to the starting
        // count after the scope is the destructor's work.
        EXPECT_EQ(GlobalBlocksHeld(), blocksBefore + 1) << "the block stays held until the driver goes";
    }
    EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
    EXPECT_EQ(GlobalFreeMisuses(), misusesBefore);
    EXPECT_FALSE(device.Seen().open);
}

// Only the first two answers have a message of their own; the last three share the general one.
INSTANTIATE_TEST_SUITE_P(
    Answers, WaveOutOpenAnswerTest,
    testing::Values(
        OpenErrorCase{"badFormat", WAVERR_BADFORMAT, "This output format is not supported (Try another sampling rate?)"},
        OpenErrorCase{"allocated", MMSYSERR_ALLOCATED, "Audio device already in use"},
        OpenErrorCase{"error", MMSYSERR_ERROR, "Can't open audio device"},
        OpenErrorCase{"badDeviceId", MMSYSERR_BADDEVICEID, "Can't open audio device"},
        OpenErrorCase{"noMemory", MMSYSERR_NOMEM, "Can't open audio device"}),
    CaseName());

TEST_F(WaveOutOpenErrorTest, NoBlockMeansNoDeviceIsOpened) {
    // Armed before the driver exists, so that the allocation in Init fails; the counts after the
    // scope then cover a destructor with no block to free.
    FailNextGlobalAllocs(1);
    {
        WaveOutDriver driver;
        EXPECT_EQ(InitFailure(driver), "Globalalloc failed");
    }
    EXPECT_TRUE(device.Seen().openedFormats.empty());
    EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
    EXPECT_EQ(GlobalFreeMisuses(), misusesBefore);
}

TEST_F(WaveOutOpenErrorTest, ExitThenDestructionFreesTheBlockOnce) {
    {
        WaveOutDriver driver;
        driver.Init();
        EXPECT_EQ(GlobalBlocksHeld(), blocksBefore + 1);
        driver.Exit();
        EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
        EXPECT_EQ(driver.memoryHandle, nullptr);
    }
    // The destructor has now run after Exit had already freed the block and closed the device; a
    // second free or close would show in these counts.
    EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
    EXPECT_EQ(GlobalFreeMisuses(), misusesBefore);
    EXPECT_EQ(device.Seen().closes, 1);
}

}  // namespace

#endif
