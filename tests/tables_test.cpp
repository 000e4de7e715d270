// Every entry of the pitch and waveform tables against the rule that defines it, computed here in
// long double, plus the values a reader would check by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "player/tables.h"

namespace {

// Halves round up, and the floor keeps this right below zero, where a cast alone would cut toward
// zero: 64 * sin at entry 129 is -1.57, and floor(-1.07) gives -2.
int64_t Nearest(long double x) { return static_cast<int64_t>(std::floor(x + 0.5L)); }

long double Power2(long double exponent) { return std::pow(2.0L, exponent); }

TEST(Tables, NotePitchEntriesFollowTheirRule) {
    for (int i = 0; i < kNotePitchCount; ++i)
        EXPECT_EQ(notePitchTable[i], Nearest(2048 * Power2(i / 12.0L))) << "note " << i;
}

TEST(Tables, SlideEntriesFollowTheirRules) {
    for (int i = 0; i < kSlideTableCount; ++i) {
        EXPECT_EQ(slideUpTable[i], Nearest(65536 * Power2(i / 192.0L))) << "up " << i;
        // Entry 0 would be 65536, one more than 16 bits hold, so the rule caps it at 65535; entry
        // 1 is already 65300 and the cap no longer matters.
        EXPECT_EQ(slideDownTable[i], std::min<int64_t>(65535, Nearest(65536 * Power2(-i / 192.0L)))) << "down " << i;
    }
    for (int i = 0; i < kFineSlideTableCount; ++i) {
        // Four fine steps make one step of the tables above: fine entry 4 and entry 1 there both
        // follow 65536 * 2^(1/192), which is 65773.
        EXPECT_EQ(fineSlideUpTable[i], Nearest(65536 * Power2(i / 768.0L))) << "fine up " << i;
        EXPECT_EQ(fineSlideDownTable[i], std::min<int64_t>(65535, Nearest(65536 * Power2(-i / 768.0L))))
            << "fine down " << i;
    }
}

TEST(Tables, WaveformEntriesFollowTheirRules) {
    const long double pi = std::acos(-1.0L);
    for (int i = 0; i < kWaveformLength; ++i) {
        EXPECT_EQ(waveformTable[0][i], Nearest(64 * std::sin(2 * pi * i / 256))) << "sine " << i;
        // The floor matters below zero: entry 129 is 64 - 64.5 = -0.5, which becomes -1, where
        // truncation would give 0.
        EXPECT_EQ(waveformTable[1][i], static_cast<int>(std::floor(64 - i / 2.0L))) << "ramp " << i;
        EXPECT_EQ(waveformTable[2][i], i < 128 ? 64 : 0) << "square " << i;
    }
}

struct TellingValue {
    const uint32_t* table;
    const char* name;
    int index;
    uint32_t expected;
};

TEST(Tables, TellingValues) {
    // Written out as numbers, these do not pass through Nearest or Power2, so a mistake in those
    // helpers cannot hide here. Entry 192 of the slides is an octave: 131072 up, 32768 down.
    const TellingValue values[] = {
        {notePitchTable, "note", 0, 2048},         {notePitchTable, "note", 1, 2170},
        {notePitchTable, "note", 12, 4096},        {notePitchTable, "note", 48, 32768},
        {notePitchTable, "note", 57, 55109},       {notePitchTable, "note", 60, 65536},
        {notePitchTable, "note", 119, 1979448},    {slideUpTable, "up", 0, 65536},
        {slideUpTable, "up", 1, 65773},            {slideUpTable, "up", 16, 69433},
        {slideUpTable, "up", 96, 92682},           {slideUpTable, "up", 192, 131072},
        {slideUpTable, "up", 256, 165140},         {slideDownTable, "down", 0, 65535},
        {slideDownTable, "down", 1, 65300},        {slideDownTable, "down", 16, 61858},
        {slideDownTable, "down", 96, 46341},       {slideDownTable, "down", 192, 32768},
        {slideDownTable, "down", 256, 26008},      {fineSlideUpTable, "fine up", 0, 65536},
        {fineSlideUpTable, "fine up", 1, 65595},   {fineSlideUpTable, "fine up", 15, 66429},
        {fineSlideDownTable, "fine down", 0, 65535}, {fineSlideDownTable, "fine down", 1, 65477},
        {fineSlideDownTable, "fine down", 14, 64713},
    };
    for (const TellingValue& v : values) EXPECT_EQ(v.table[v.index], v.expected) << v.name << " " << v.index;

    // Each row holds waveform, entry and expected value; 127, 128 and 255 catch the middle and the
    // last entry.
    const int waveform[][3] = {{0, 0, 0},    {0, 1, 2},    {0, 32, 45},  {0, 64, 64},   {0, 128, 0},
                               {0, 192, -64}, {1, 0, 64},  {1, 1, 63},   {1, 2, 63},    {1, 127, 0},
                               {1, 128, 0},  {1, 129, -1}, {1, 255, -64}, {2, 0, 64},   {2, 127, 64},
                               {2, 128, 0},  {2, 255, 0}};
    for (const auto& w : waveform) EXPECT_EQ(waveformTable[w[0]][w[1]], w[2]) << "row " << w[0] << " entry " << w[1];
}

TEST(Tables, SlideTablesMoveStrictlyEveryStep) {
    for (int i = 1; i < kSlideTableCount; ++i) {
        EXPECT_GT(slideUpTable[i], slideUpTable[i - 1]) << i;
        // Holds at the capped start too: 65535 falls to 65300, so the cap does not make two
        // entries equal.
        EXPECT_LT(slideDownTable[i], slideDownTable[i - 1]) << i;
    }
    for (int i = 1; i < kFineSlideTableCount; ++i) {
        // Fine steps lie closer together, so rounding would merge neighbours here first; the first
        // step up is still 59, from 65536 to 65595.
        EXPECT_GT(fineSlideUpTable[i], fineSlideUpTable[i - 1]) << i;
        EXPECT_LT(fineSlideDownTable[i], fineSlideDownTable[i - 1]) << i;
    }
}

}  // namespace
