// X, S8x and P: the pan commands, which move the note's pan and the channel's together. The note's pan
// is read off the panning the driver is sent, the channel's off the next note, whose pan starts from it.

#include <gtest/gtest.h>

#include <vector>

#include "support/effect_song.h"

namespace {

// At speed 1: the panning of the note beside the command, and of a new note on the row after.
std::vector<int64_t> PanningsOfNoteAndNext(int command, uint8_t parameter) {
    ItSong song = EffectSong(1);
    song.patterns[0].cells = {NoteWithEffect(-1, command, parameter), NoteOnRow(1, kNoteC5)};
    return Pannings(SentEachTick(song, 2));
}

struct SetPanCase {
    uint8_t parameter;
    int pan;
};

TEST(SetPan, XMapsTheByteOntoZeroTo64) {
    const SetPanCase cases[] = {{0, 0}, {1, 0}, {2, 1}, {128, 32}, {254, 64}, {255, 64}};
    for (const SetPanCase& c : cases)
        EXPECT_EQ(PanningsOfNoteAndNext(CommandLetter('X'), c.parameter), SentPannings({c.pan, c.pan}))
            << int(c.parameter);
}

TEST(SetPan, S8IsFourTimesTheDigit) {
    const SetPanCase cases[] = {{0x80, 0}, {0x83, 12}, {0x88, 32}, {0x8F, 60}};
    for (const SetPanCase& c : cases)
        EXPECT_EQ(PanningsOfNoteAndNext(CommandLetter('S'), c.parameter), SentPannings({c.pan, c.pan}))
            << std::hex << int(c.parameter);
}

// (That X and S8x act on the row's first tick only is checked in effects_no_effect_test: setting the
// same pan again on a later tick would sound the same.)

struct PanSlideCase {
    uint8_t parameter;
    int start;
    std::vector<int> afterTicks;  // the slid pan after ticks 0, 1, ... of a row of that many ticks
};

// P: FX right and XF left once on tick 0, 0X right and X0 left on the other ticks, within 0..64. The
// slide starts from the header's channel pan, and the channel pan follows it: the next note starts
// where the slide ended.
TEST(PanSlide, FollowsTheNibbleRuleAndCarriesTheChannelPan) {
    const PanSlideCase cases[] = {
        {0xF4, 30, {34, 34, 34}}, {0x4F, 30, {26, 26, 26}}, {0x03, 58, {58, 61, 64, 64}},
        {0x30, 5, {5, 2, 0, 0}},  {0x0F, 30, {30, 45, 60, 64}}, {0xF0, 30, {30, 15, 0}},
        {0x23, 30, {30, 30}},
        {0xF4, 30, {34}},  // a row of one tick: the channel pan follows on tick 0 as well
    };
    for (const PanSlideCase& c : cases) {
        ItSong song = EffectSong(uint8_t(c.afterTicks.size()));
        song.channelPan[0] = uint8_t(c.start);
        song.patterns[0].cells = {NoteWithEffect(-1, CommandLetter('P'), c.parameter), NoteOnRow(1, kNoteC5)};
        std::vector<int> pans = c.afterTicks;
        pans.push_back(c.afterTicks.back());
        EXPECT_EQ(Pannings(SentEachTick(song, int(pans.size()))), SentPannings(pans))
            << "P" << std::hex << int(c.parameter);
    }
}

// P00 takes P's own memory, which D on the row between does not touch.
TEST(PanSlide, ZeroParameterUsesItsMemory) {
    ItSong song = EffectSong(2);
    song.patterns[0].cells = {NoteWithEffect(-1, CommandLetter('P'), 0x02),
                              EffectOnRow(1, -1, CommandLetter('D'), 0x05),
                              EffectOnRow(2, -1, CommandLetter('P'), 0x00)};
    EXPECT_EQ(Pannings(SentEachTick(song, 3 * 2)), SentPannings({32, 34, 34, 34, 34, 36}));
}

}  // namespace
