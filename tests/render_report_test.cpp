// What tarnel-render says about a render: its length to the nearest tenth of a second, and why it
// stopped at the length cap.

#include <gtest/gtest.h>

#include "support/case_name.h"
#include "tools/render/progress.h"
#include "tools/render/render_command.h"

namespace {

constexpr uint32_t kFrameRate = 44100;

struct SongTimeCase {
    const char* name;
    uint64_t frames;
    const char* shown;
};

void PrintTo(const SongTimeCase& row, std::ostream* out) {
    *out << row.name;
}

class SongTimeTest : public testing::TestWithParam<SongTimeCase> {};

TEST_P(SongTimeTest, RoundsToTheNearestTenth) {
    EXPECT_EQ(FormatSongTime(GetParam().frames, kFrameRate), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, SongTimeTest,
    testing::Values(SongTimeCase{"nothing", 0, "0:00.0"},
                    SongTimeCase{"justBelowHalfATenth", 2204, "0:00.0"},
                    SongTimeCase{"halfATenthRoundsUp", 2205, "0:00.1"},
                    SongTimeCase{"quarterSecond", 11025, "0:00.3"},
                    // 144.987 s: a truncation would show 2:24.9.
                    SongTimeCase{"upToTheNextSecond", 6393927, "2:25.0"},
                    SongTimeCase{"upToTheNextMinute", 59 * kFrameRate + 42000, "1:00.0"},
                    SongTimeCase{"theLongestCap", 6 * 3600 * uint64_t(kFrameRate), "360:00.0"}),
    CaseName());

struct CapCase {
    const char* name;
    int32_t loops;
    int64_t passesEnded;
    const char* note;
};

void PrintTo(const CapCase& row, std::ostream* out) {
    *out << row.name;
}

class CapReachedTest : public testing::TestWithParam<CapCase> {};

TEST_P(CapReachedTest, SaysThatTheCapStoppedTheRender) {
    EXPECT_EQ(CapReachedNote(GetParam().loops, GetParam().passesEnded, "60:00.0"), GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, CapReachedTest,
    testing::Values(
        // No pass ended: the song never came back to a row it had played.
        CapCase{"onePass", 1, 0,
                "stopped at the length cap of 60:00.0: the song did not come back to a played row before it"},
        CapCase{"noneOfMany", 1000, 0,
                "stopped at the length cap of 60:00.0: the song did not come back to a played row before it"},
        // Passes ended, and the cap came before the last: a song of 9.8 s a pass asked for 1,000.
        CapCase{"someOfMany", 1000, 367, "stopped at the length cap of 60:00.0 after 367 of the 1,000 passes asked for"}),
    CaseName());

}  // namespace
