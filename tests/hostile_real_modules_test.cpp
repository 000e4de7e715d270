#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/file_bytes.h"
#include "support/hostile_play.h"
#include "support/real_modules.h"

// Every real module cut at many lengths and with bytes changed at many places: each copy either plays
// or fails with one of the system's own messages, and gives every stored sample back. Nothing else may
// happen; under the sanitizer suite that includes reading or writing outside a buffer.

namespace {

// Fewer ticks than the fuzzer plays: a real module starts its notes on the first rows, and the many
// copies here must stay quick under the sanitizers.
constexpr int32_t kTicks = 48;
constexpr size_t kSpreadCount = 40;

// Places spread over the whole file, and every 7th byte of the first 1200 bytes, where the header,
// the offset tables and usually the first records lie.
std::vector<size_t> Places(size_t size) {
    std::set<size_t> places;
    for (size_t at = 0; at < std::min<size_t>(size, 1200); at += 7) places.insert(at);
    for (size_t i = 0; i < kSpreadCount; ++i) places.insert(size * i / kSpreadCount);
    return std::vector<size_t>(places.begin(), places.end());
}

void ExpectPlaysOrFails(const std::vector<uint8_t>& bytes) {
    testing::internal::CaptureStdout();
    const HostilePlayResult result = LoadAndPlay(bytes.data(), bytes.size(), kTicks);
    testing::internal::GetCapturedStdout();
    if (result.loaded)
        EXPECT_TRUE(PlayedInFull(result, kTicks)) << result.ticks << " ticks";
    else
        EXPECT_TRUE(IsSystemMessage(result.failure.c_str())) << "failure: '" << result.failure << "'";
    EXPECT_EQ(result.samplesLeft, 0);
}

}  // namespace

TEST(HostileRealModulesTest, CutAtManyLengths) {
    SKIP_WITHOUT_REAL_MODULES();
    for (const std::string& path : RealModulePaths()) {
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        for (size_t length : Places(bytes.size())) {
            SCOPED_TRACE(path + " cut to " + std::to_string(length));
            ExpectPlaysOrFails(std::vector<uint8_t>(bytes.begin(), bytes.begin() + length));
        }
    }
}

TEST(HostileRealModulesTest, BytesChangedAtManyPlaces) {
    SKIP_WITHOUT_REAL_MODULES();
    // Each place gets the value most likely to break a count, an offset or a flag byte there.
    const uint8_t replacements[] = {0xFF, 0x00, 0x80, 0x7F};
    for (const std::string& path : RealModulePaths()) {
        const std::vector<uint8_t> original = ReadFileBytes(path);
        ASSERT_FALSE(original.empty()) << path;
        size_t round = 0;
        for (size_t at : Places(original.size())) {
            std::vector<uint8_t> bytes = original;
            bytes[at] = replacements[round++ % 4];
            SCOPED_TRACE(path + " byte " + std::to_string(at) + " = " + std::to_string(bytes[at]));
            ExpectPlaysOrFails(bytes);
        }
    }
}
