#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/hostile_play.h"

// Every input that ever made the fuzzer fail goes through the fuzz target's own road again: it either
// plays or fails with one of the system's messages, and nothing stays stored in the driver. Under the
// sanitizer suite this also shows that none of them reads or writes outside a buffer any more.

TEST(HostileRegressionsTest, EveryKeptInputPlaysOrFailsWithAMessage) {
    const std::vector<std::string> paths = FuzzRegressionPaths();
    ASSERT_FALSE(paths.empty()) << "no inputs in tests/fuzz/regressions";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        testing::internal::CaptureStdout();
        const HostilePlayResult result = LoadAndPlay(bytes.data(), bytes.size());
        testing::internal::GetCapturedStdout();
        if (result.loaded)
            EXPECT_TRUE(PlayedInFull(result, kHostilePlayTicks)) << result.ticks << " ticks";
        else
            EXPECT_TRUE(IsSystemMessage(result.failure.c_str())) << "failure: '" << result.failure << "'";
        EXPECT_EQ(result.samplesLeft, 0);
    }
}

TEST(HostileRegressionsTest, OnlyTheSystemsOwnMessagesCount) {
    EXPECT_TRUE(IsSystemMessage("Stereo samples not supportede"));
    EXPECT_TRUE(IsSystemMessage("Can't open audio device"));
    EXPECT_FALSE(IsSystemMessage("Stereo samples not supported"));
    EXPECT_FALSE(IsSystemMessage(""));
    EXPECT_FALSE(IsSystemMessage(nullptr));
}
