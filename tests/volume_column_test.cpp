// The volume column's volume and pitch slides, with their two memories, read off the volume and the
// frequency the driver is sent (the effect song's frequency is the channel's pitch).

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"
#include "support/effect_song.h"

namespace {

constexpr uint8_t kSpeed = 4;

struct VolumeColumnCase {
    const char* name;
    uint8_t value;
    int earlierValue;  // the volume column of the row before, whose memory the case uses (-1: none)
    uint8_t start;
    std::vector<int> afterTicks;  // ticks 0..3 of a row
};

std::ostream& operator<<(std::ostream& out, const VolumeColumnCase& c) { return out << c.name; }

class VolumeColumnVolume : public testing::TestWithParam<VolumeColumnCase> {};

// The note starts afresh on row 1 beside the value under test, at the sample's default volume.
TEST_P(VolumeColumnVolume, SlidesTheNoteVolume) {
    const VolumeColumnCase& c = GetParam();
    ItSong song = EffectSong(kSpeed);
    song.samples[0].defaultVolume = c.start;
    song.patterns[0].cells = {NoteWithEffect(c.earlierValue), NoteOnRow(1, kNoteC5, c.value)};
    EXPECT_EQ(Volumes(SentDuringRow(song, 1, int(c.afterTicks.size()))), SentVolumes(c.afterTicks));
}

INSTANTIATE_TEST_SUITE_P(
    Effects, VolumeColumnVolume,
    testing::Values(
        // fine slides: tick 0 only
        VolumeColumnCase{"fine up 4", 69, -1, 30, {34, 34, 34, 34}},
        VolumeColumnCase{"fine up 9 stops at 64", 74, -1, 60, {64, 64}},
        VolumeColumnCase{"fine down 3", 78, -1, 30, {27, 27, 27}},
        VolumeColumnCase{"fine down 9 stops at 0", 84, -1, 5, {0, 0}},
        // slides: the ticks after the first
        VolumeColumnCase{"slide up 5", 90, -1, 30, {30, 35, 40, 45}},
        VolumeColumnCase{"slide down 2", 97, -1, 5, {5, 3, 1, 0}},
        // digit 0 takes the memory, which all four share: each case's memory comes from another kind
        VolumeColumnCase{"fine up 0 after slide up 6", 65, 91, 30, {36, 36}},
        VolumeColumnCase{"fine down 0 after slide down 6", 75, 101, 30, {24, 24}},
        VolumeColumnCase{"slide up 0 after fine up 6", 85, 71, 30, {30, 36, 42}},
        VolumeColumnCase{"slide down 0 after fine down 6", 95, 81, 30, {30, 24, 18}},
        VolumeColumnCase{"slide down 0 without memory", 95, -1, 30, {30, 30, 30}}),
    CaseName());

// 105..114 slide down and 115..124 up by 4 x digit steps on the ticks after the first; digit 0 takes
// the memory, which both share. The note starts afresh on row 1 beside the value under test.
TEST(VolumeColumnPitch, SlidesByFourTimesTheDigit) {
    struct Case {
        uint8_t value;
        int earlierValue;  // as in the volume cases
        int stepsPerTick;
    };
    const Case cases[] = {
        {109, -1, -16}, {114, -1, -36}, {116, -1, 4}, {124, -1, 36},
        {105, 118, -12}, {115, 108, 12},  {115, -1, 0},
    };
    for (const Case& c : cases) {
        ItSong song = EffectSong(kSpeed);
        song.patterns[0].cells = {NoteWithEffect(c.earlierValue), NoteOnRow(1, kNoteG5, c.value)};
        std::vector<int64_t> expected = {NotePitch(kNoteG5)};  // tick 0 does not slide
        for (int tick = 1; tick < kSpeed; ++tick) expected.push_back(Moved(uint32_t(expected.back()), c.stepsPerTick));
        EXPECT_EQ(Frequencies(SentDuringRow(song, 1, kSpeed)), expected) << int(c.value);
    }
}

// The volume memory, the pitch memory and the E/F/G memory are three: at speed 2, what one learns the
// others do not use. Each row's second tick shows its slide.
TEST(VolumeColumnMemories, AreKeptApart) {
    ItSong song = EffectSong(2);
    song.samples[0].defaultVolume = 32;
    const int F = CommandLetter('F');
    song.patterns[0].cells = {NoteWithEffect(69),           // fine volume up 4: 36
                              EffectOnRow(1, 115),          // pitch up by the pitch memory, still 0
                              EffectOnRow(2, -1, F, 0x00),  // E/F/G memory still 0: no slide
                              EffectOnRow(3, 108),          // pitch down 3: 12 steps
                              EffectOnRow(4, 85),           // volume up by the volume memory, still 4
                              EffectOnRow(5, -1, F, 0x00)};
    const std::vector<SentToVoice> sent = SentEachTick(song, 6 * 2);
    std::vector<int64_t> frequencies, volumes;
    for (int row = 0; row < 6; ++row) {
        frequencies.push_back(sent[size_t(2 * row + 1)].frequency);
        volumes.push_back(sent[size_t(2 * row + 1)].volume);
    }
    const int64_t down = SlidDown(kPitchC5, 12);
    EXPECT_EQ(frequencies, (std::vector<int64_t>{kPitchC5, kPitchC5, kPitchC5, down, down, down}));
    EXPECT_EQ(volumes, SentVolumes({36, 36, 36, 36, 40, 40}));
}

// The volume column's effects run before the command: fine up 9 clamps 60 to 64 first, then DF2
// lowers it to 62. The other order would give 64.
TEST(VolumeColumnOrder, RunsBeforeTheCommand) {
    ItSong song = EffectSong(1);
    song.patterns[0].cells = {NoteWithEffect(60), EffectOnRow(1, 74, CommandLetter('D'), 0xF2)};
    EXPECT_EQ(SentEachTick(song, 2).back().volume, SentVolume(62));
}

}  // namespace
