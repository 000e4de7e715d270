// The play loop in this process: the order of start and shutdown on the scriptable device, a whole
// run on the headless device's own thread (which the ThreadSanitizer build checks), and the errors.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/play_module.h"
#include "support/counted_global_memory.h"
#include "support/headless_wave_device.h"
#include "support/test_wave_device.h"
#include "support/console_redirect.h"
#include "support/it_writer.h"
#include "support/played_song.h"

namespace {

constexpr DWORD kVolumeBeforePlay = 0x12345678;
constexpr const char* kNowPlaying = "\nNow playing.. hit any key to stop\n";

// Keys from a pipe and the printed text into a file, for one test.
class PlayLoopTest : public testing::Test {
protected:
    void TearDown() override { InstallWaveDevice(nullptr); }

    // Plays bytes as a module file and returns what the play loop printed.
    std::string Play(const std::vector<uint8_t>& bytes) {
        MemoryStream file(bytes);
        playedUntilKey = PlayModule(file.File());
        filePositionAfter = std::ftell(file.File());
        return printed.Printed();
    }

    static bool EndsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    PipedInput keys;
    CapturedOutput printed;
    const int blocksBefore = GlobalBlocksHeld();
    long filePositionAfter = -1;
    bool playedUntilKey = false;
};

TEST_F(PlayLoopTest, AKeyPressedDuringTheLoadStartsAndEndsPlaybackAtOnce) {
    TestWaveDevice device;
    device.volume = kVolumeBeforePlay;
    InstallWaveDevice(&device);
    keys.PressKey();
    const std::string printedText = Play(PlayedSongBytes());
    EXPECT_TRUE(EndsWith(printedText, kNowPlaying)) << printedText;
    const TestWaveDevice::Record seen = device.Seen();
    EXPECT_EQ(seen.writtenUsers, (std::vector<DWORD_PTR>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(seen.resets, 3);
    EXPECT_EQ(seen.closes, 1);
    EXPECT_FALSE(seen.open);
    EXPECT_EQ(device.volume.load(), kVolumeBeforePlay);
    EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
    EXPECT_EQ(currentModule.load(), nullptr);
    EXPECT_TRUE(playedUntilKey);
}

// A device that is gone refuses the refilled buffer and hands no other back: the loop, with no key,
// takes everything down in the usual order and says so in one line. The first buffer comes back at
// once, inside its write.
TEST_F(PlayLoopTest, ALostDeviceEndsPlaybackWithOneLine) {
    TestWaveDevice device;
    device.doneAtWrite = 1;
    device.refusalAnswer = MMSYSERR_NODRIVER;
    device.writesBeforeRefusal = 8;
    InstallWaveDevice(&device);
    const std::string printedText = Play(PlayedSongBytes());
    EXPECT_TRUE(EndsWith(printedText, std::string(kNowPlaying) + "Quovel Error: Audio device lost\n")) << printedText;
    EXPECT_FALSE(playedUntilKey);
    const TestWaveDevice::Record seen = device.Seen();
    EXPECT_EQ(seen.refusedWrites, 1) << "no buffer is mixed again after the refusal";
    EXPECT_EQ(seen.resets, 3);
    EXPECT_EQ(seen.closes, 1);
    EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
    EXPECT_EQ(currentModule.load(), nullptr);
}

TEST_F(PlayLoopTest, PlaysOnTheDeviceThreadUntilAKeyThenTakesEverythingDown) {
    HeadlessWaveDevice device;
    device.volume = kVolumeBeforePlay;
    InstallWaveDevice(&device);
    constexpr uint64_t kBuffersBeforeKey = 200;  // over nine seconds of sound
    std::thread presser([&] {
        while (device.buffersPlayed.load() < kBuffersBeforeKey) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        keys.PressKey();
    });
    const std::string printedText = Play(PlayedSongBytes());
    presser.join();
    EXPECT_TRUE(EndsWith(printedText, kNowPlaying)) << printedText;
    EXPECT_GE(device.buffersPlayed.load(), kBuffersBeforeKey);
    EXPECT_EQ(device.volume.load(), kVolumeBeforePlay);
    EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
    EXPECT_EQ(currentModule.load(), nullptr);
}

TEST_F(PlayLoopTest, ABusyDeviceIsReportedBeforeAByteOfTheFileIsRead) {
    TestWaveDevice device;
    device.openAnswer = MMSYSERR_ALLOCATED;
    InstallWaveDevice(&device);
    EXPECT_EQ(Play(PlayedSongBytes()), "Quovel Error: Audio device already in use\n");
    EXPECT_FALSE(playedUntilKey);
    EXPECT_EQ(filePositionAfter, 0);
    EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
}

TEST_F(PlayLoopTest, AFileThatIsNoModuleIsReportedOnceTheDeviceIsOpen) {
    TestWaveDevice device;
    InstallWaveDevice(&device);
    EXPECT_EQ(Play(std::vector<uint8_t>(300, 'x')), "Quovel Error: Not an IT file\n");
    const TestWaveDevice::Record seen = device.Seen();
    EXPECT_EQ(seen.openedFormats.size(), 1u);
    EXPECT_TRUE(seen.writtenUsers.empty());
    EXPECT_TRUE(seen.open) << "the error path does not call Exit";
    EXPECT_EQ(GlobalBlocksHeld(), blocksBefore);
    EXPECT_EQ(currentModule.load(), nullptr);
}

}  // namespace

#endif
