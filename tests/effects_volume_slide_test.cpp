// D, K and L volume slides, N channel volume slides, W global volume slides, and M and V, read off the
// volume the driver is sent for the note they act on.

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"
#include "support/effect_song.h"

namespace {

constexpr uint8_t kSpeed = 6;

struct SlideCase {
    const char* name;
    char command;
    uint8_t parameter;
    int start;
    std::vector<int> afterTicks;  // the slid value after each tick of a row at speed 6
};

std::ostream& operator<<(std::ostream& out, const SlideCase& c) { return out << c.name; }

class VolumeSlide : public testing::TestWithParam<SlideCase> {};

// D, and the D half of K and L, move the note volume. The note starts on row 0; the slide's row sets
// its volume in the volume column (a portamento command beside a note would hold the note back).
TEST_P(VolumeSlide, MovesTheNoteVolumeTickByTick) {
    const SlideCase& c = GetParam();
    ItSong song = EffectSong(kSpeed);
    song.patterns[0].cells = {NoteWithEffect(-1), EffectOnRow(1, c.start, CommandLetter(c.command), c.parameter)};
    EXPECT_EQ(Volumes(SentDuringRow(song, 1, int(c.afterTicks.size()))), SentVolumes(c.afterTicks));
}

INSTANTIATE_TEST_SUITE_P(
    Effects, VolumeSlide,
    testing::Values(
        // 0F and F0 slide by 15 on every tick, tick 0 included, and stop at the bounds.
        SlideCase{"D0F", 'D', 0x0F, 64, {49, 34, 19, 4, 0, 0}},
        SlideCase{"DF0", 'D', 0xF0, 0, {15, 30, 45, 60, 64, 64}},
        // FF is a fine slide down by 15, once.
        SlideCase{"DFF", 'D', 0xFF, 64, {49, 49, 49, 49, 49, 49}},
        // Both nibbles set and neither 15: nothing.
        SlideCase{"D12", 'D', 0x12, 32, {32, 32, 32, 32, 32, 32}},
        SlideCase{"D04", 'D', 0x04, 32, {32, 28, 24, 20, 16, 12}},
        SlideCase{"D40", 'D', 0x40, 32, {32, 36, 40, 44, 48, 52}},
        SlideCase{"DF3 fine down", 'D', 0xF3, 32, {29, 29, 29, 29, 29, 29}},
        SlideCase{"D3F fine up", 'D', 0x3F, 32, {35, 35, 35, 35, 35, 35}},
        SlideCase{"D08 stops at 0", 'D', 0x08, 20, {20, 12, 4, 0, 0, 0}},
        SlideCase{"D90 stops at 64", 'D', 0x90, 40, {40, 49, 58, 64, 64, 64}},
        // A zero parameter without a memory to reuse does nothing.
        SlideCase{"D00 without memory", 'D', 0x00, 40, {40, 40, 40, 40, 40, 40}},
        SlideCase{"K04", 'K', 0x04, 32, {32, 28, 24, 20, 16, 12}},
        SlideCase{"LF2", 'L', 0xF2, 32, {30, 30, 30, 30, 30, 30}}),
    CaseName());

// D, K and L share one memory: a zero parameter reuses the last non-zero one of any of them.
TEST(VolumeSlideMemory, IsSharedByDKAndL) {
    ItSong song = EffectSong(3);
    song.patterns[0].cells = {NoteWithEffect(40, CommandLetter('D'), 0x02),
                              EffectOnRow(1, -1, CommandLetter('K'), 0x00),
                              EffectOnRow(2, -1, CommandLetter('L'), 0x00),
                              EffectOnRow(3, -1, CommandLetter('K'), 0x10),
                              EffectOnRow(4, -1, CommandLetter('D'), 0x00)};
    const std::vector<SentToVoice> sent = SentEachTick(song, 5 * 3);
    std::vector<int64_t> endOfRows;
    for (int row = 0; row < 5; ++row) endOfRows.push_back(sent[size_t(3 * row + 2)].volume);
    EXPECT_EQ(endOfRows, SentVolumes({36, 32, 28, 30, 32}));
}

struct NibbleSlideCase {
    uint8_t parameter;
    int start;
    std::vector<int> afterTicks;  // the slid value after ticks 0, 1, ...
};

// N and W share the nibble rule, without D's tick-0 case for 0F and F0, each with its own bound. The
// channel's volume starts at the header's channel volume, the song's at its global volume.
TEST(ChannelVolumeSlide, FollowsTheNibbleRule) {
    const NibbleSlideCase cases[] = {
        {0x0F, 64, {64, 49, 34, 19, 4, 0}},  // N0F raises by 0 on tick 0
        {0xF0, 10, {10, 25, 40, 55, 64, 64}},  // NF0 lowers by 0 on tick 0
        {0xF4, 30, {26, 26, 26}},
        {0x4F, 30, {34, 34, 34}},
        {0xFF, 30, {15, 15, 15}},
        {0x03, 5, {5, 2, 0, 0}},
        {0x23, 30, {30, 30, 30}},
    };
    for (const NibbleSlideCase& c : cases) {
        ItSong song = EffectSong(kSpeed);
        song.channelVolume[0] = uint8_t(c.start);
        song.patterns[0].cells = {NoteWithEffect(-1, CommandLetter('N'), c.parameter)};
        EXPECT_EQ(Volumes(SentEachTick(song, int(c.afterTicks.size()))), SentVolumes(c.afterTicks))
            << "N" << std::hex << int(c.parameter);
    }
}

TEST(GlobalVolumeSlide, FollowsTheNibbleRuleUpTo128) {
    const NibbleSlideCase cases[] = {
        {0x0F, 128, {128, 113, 98, 83, 68, 53}},
        {0xF0, 100, {100, 115, 128, 128}},
        {0xF4, 100, {96, 96, 96}},
        {0x4F, 126, {128, 128}},
        {0x05, 7, {7, 2, 0, 0}},
    };
    for (const NibbleSlideCase& c : cases) {
        ItSong song = EffectSong(kSpeed);
        song.globalVolume = uint8_t(c.start);
        song.patterns[0].cells = {NoteWithEffect(-1, CommandLetter('W'), c.parameter)};
        EXPECT_EQ(Volumes(SentEachTick(song, int(c.afterTicks.size()))), SentGlobalVolumes(c.afterTicks))
            << "W" << std::hex << int(c.parameter);
    }
}

// N00 and W00 reuse their own memories, which no other command touches: at speed 2, N02 lowers the
// channel volume by 2 and W03 the global volume by 3; D01 on the row between moves neither memory.
TEST(NibbleSlideMemory, NAndWKeepTheirOwn) {
    ItSong song = EffectSong(2);
    song.patterns[0].cells = {NoteWithEffect(-1, CommandLetter('N'), 0x02),
                              EffectOnRow(1, -1, CommandLetter('W'), 0x03),
                              EffectOnRow(2, 64, CommandLetter('D'), 0x01),
                              EffectOnRow(3, 64, CommandLetter('N'), 0x00),
                              EffectOnRow(4, 64, CommandLetter('W'), 0x00)};
    const std::vector<SentToVoice> sent = SentEachTick(song, 5 * 2);
    // Channel volume 64 - 2 - 2 = 60 and global volume 128 - 3 - 3 = 122 at the end: the product of
    // the two, with every other factor full, is what the driver is sent.
    ItSong expected = EffectSong(1);
    expected.channelVolume[0] = 60;
    expected.globalVolume = 122;
    expected.patterns[0].cells = {NoteWithEffect(64)};
    EXPECT_EQ(sent.back().volume, SentEachTick(expected, 1).back().volume);
    EXPECT_EQ(sent[1].volume, SentVolume(62)) << "N02 after row 0";
}

// M and V set a value within their range and ignore a larger one, on the row's first tick.
TEST(SetVolumes, MAndVIgnoreValuesAboveTheirRange) {
    struct Case {
        char command;
        uint8_t parameter;
        int expected;
    };
    const Case cases[] = {
        {'M', 0, 0},   {'M', 64, 64},  {'M', 65, 50},  {'M', 255, 50},
        {'V', 0, 0},   {'V', 128, 128}, {'V', 129, 50}, {'V', 200, 50},
    };
    for (const Case& c : cases) {
        ItSong song = EffectSong(kSpeed);
        const bool channel = c.command == 'M';
        if (channel) song.channelVolume[0] = 50;
        else song.globalVolume = 50;
        song.patterns[0].cells = {NoteWithEffect(-1, CommandLetter(c.command), c.parameter)};
        const std::vector<SentToVoice> sent = SentEachTick(song, 2);
        const int64_t expected = channel ? SentVolume(c.expected) : SentGlobalVolume(c.expected);
        EXPECT_EQ(sent[0].volume, expected) << c.command << " " << int(c.parameter);
        EXPECT_EQ(sent[1].volume, expected) << "the other ticks leave it";
    }
}

}  // namespace
