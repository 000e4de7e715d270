// E and F pitch slides, G tone portamento, and the memory they share, read off the frequency the
// driver is sent for the note they act on (the effect song's frequency is the channel's pitch).

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"
#include "support/effect_song.h"

namespace {

constexpr uint8_t kSpeed = 6;
const int E = CommandLetter('E');
const int F = CommandLetter('F');
const int G = CommandLetter('G');

enum class Step { None, Down, Up, FineDown, FineUp };

uint32_t Stepped(uint32_t pitch, Step step, int amount) {
    switch (step) {
        case Step::Down: return SlidDown(pitch, amount);
        case Step::Up: return SlidUp(pitch, amount);
        case Step::FineDown: return FineSlidDown(pitch, amount);
        case Step::FineUp: return FineSlidUp(pitch, amount);
        case Step::None: break;
    }
    return pitch;
}

struct PitchSlideCase {
    const char* name;
    int command;
    uint8_t parameter;
    uint8_t earlierE;  // the parameter of an E on the row before, whose memory the case uses (0: none)
    Step step;
    int amount;
    std::vector<bool> slidesOnTick;  // ticks 0..5 at speed 6
};

std::ostream& operator<<(std::ostream& out, const PitchSlideCase& c) { return out << c.name; }

class PitchSlide : public testing::TestWithParam<PitchSlideCase> {};

// Row 0 plays the note with the E that leaves the memory; row 1 starts the note afresh beside the
// command under test, so that its slides start from the note's pitch.
TEST_P(PitchSlide, MovesThePitchOnTheRightTicks) {
    const PitchSlideCase& c = GetParam();
    ItSong song = EffectSong(kSpeed);
    song.patterns[0].cells = {NoteWithEffect(-1, c.earlierE != 0 ? E : -1, c.earlierE),
                              NoteOnRow(1, kNoteG5, -1, c.command, c.parameter)};
    std::vector<int64_t> expected;
    uint32_t pitch = NotePitch(kNoteG5);
    for (bool slides : c.slidesOnTick) {
        if (slides) pitch = Stepped(pitch, c.step, c.amount);
        expected.push_back(pitch);
    }
    EXPECT_EQ(Frequencies(SentDuringRow(song, 1, int(c.slidesOnTick.size()))), expected);
}

const std::vector<bool> kOtherTicks = {false, true, true, true, true, true};
const std::vector<bool> kFirstTick = {true, false, false, false, false, false};

INSTANTIATE_TEST_SUITE_P(
    Effects, PitchSlide,
    testing::Values(
        // E05: 5/16 semitone down on each tick after the first; EF5 once on tick 0; EE5 a quarter of it.
        PitchSlideCase{"E05", E, 0x05, 0, Step::Down, 5, kOtherTicks},
        PitchSlideCase{"EF5", E, 0xF5, 0, Step::Down, 5, kFirstTick},
        PitchSlideCase{"EE5", E, 0xE5, 0, Step::FineDown, 5, kFirstTick},
        PitchSlideCase{"F05", F, 0x05, 0, Step::Up, 5, kOtherTicks},
        PitchSlideCase{"FF5", F, 0xF5, 0, Step::Up, 5, kFirstTick},
        PitchSlideCase{"FEF", F, 0xEF, 0, Step::FineUp, 15, kFirstTick},
        // The coarse slide uses the whole byte: ED0 is a slide by 208 steps.
        PitchSlideCase{"ED0", E, 0xD0, 0, Step::Down, 0xD0, kOtherTicks},
        PitchSlideCase{"FFF", F, 0xFF, 0, Step::Up, 15, kFirstTick},
        // A zero parameter takes the memory, and a fine memory stays fine on the other ticks.
        PitchSlideCase{"E00 after EF3", E, 0x00, 0xF3, Step::Down, 3, kFirstTick},
        PitchSlideCase{"F00 after EE2", F, 0x00, 0xE2, Step::FineUp, 2, kFirstTick},
        PitchSlideCase{"F00 after E07", F, 0x00, 0x07, Step::Up, 7, kOtherTicks},
        // Without a memory E00 still multiplies by the down table's entry 0, 65535/65536.
        PitchSlideCase{"E00 without memory", E, 0x00, 0, Step::Down, 0, kOtherTicks},
        PitchSlideCase{"F00 without memory", F, 0x00, 0, Step::None, 0, kOtherTicks}),
    CaseName());

// Steps against the telling table values from C-5 (pitch 65536): one slide gives the table entry itself.
TEST(PitchSlide, OneStepFromC5GivesTheTableEntry) {
    struct Case {
        int command;
        uint8_t parameter;
        int64_t frequency;
    };
    const Case cases[] = {{E, 0x10, 61858}, {F, 0x10, 69433}, {E, 0xE1, 65477}, {F, 0xE1, 65595}};
    for (const Case& c : cases) {
        ItSong song = EffectSong(2);
        song.patterns[0].cells = {NoteWithEffect(-1, c.command, c.parameter)};
        EXPECT_EQ(SentEachTick(song, 2).back().frequency, c.frequency)
            << char('A' + c.command - 1) << std::hex << int(c.parameter);
    }
}

// A slide down by 0 steps still multiplies by 65535/65536: the rounding keeps pitches up to 32768
// (C-4) and lowers larger ones, by 16 at C-9 (1048576).
TEST(PitchSlide, DownByZeroStepsLowersLargePitches) {
    struct Case {
        int note;
        int64_t afterSlide;
    };
    const Case cases[] = {{48, 32768}, {108, 1048560}};
    for (const Case& c : cases) {
        ItSong song = EffectSong(2);
        song.patterns[0].cells = {NoteOnRow(0, c.note, -1, E, 0x00)};
        EXPECT_EQ(SentEachTick(song, 2).back().frequency, c.afterSlide) << "note " << c.note;
    }
}

// G toward the note beside it (which does not start): no move on tick 0, then 24 steps a tick, more
// than the semitone from C-5 up to C#5, so the first step stops at the target, where the pitch stays.
// A G00 down to A-4 then takes the same speed and stops at that target too.
TEST(TonePortamento, DoesNotMoveOnTickZeroAndStopsAtTheTarget) {
    ItSong song = EffectSong(kSpeed);
    song.patterns[0].cells = {NoteWithEffect(-1), NoteOnRow(1, 61, -1, G, 0x18), NoteOnRow(2, 57, -1, G, 0x00)};
    const uint32_t up = NotePitch(61);
    const uint32_t down = NotePitch(57);
    EXPECT_EQ(Frequencies(SentDuringRow(song, 1, kSpeed)), (std::vector<int64_t>{kPitchC5, up, up, up, up, up}));
    const uint32_t once = SlidDown(up, 24);
    const uint32_t twice = SlidDown(once, 24);
    ASSERT_GT(twice, down);
    ASSERT_LT(SlidDown(twice, 24), down);
    EXPECT_EQ(Frequencies(SentDuringRow(song, 2, kSpeed)), (std::vector<int64_t>{up, once, twice, down, down, down}));
}

// Without a target (no note has stood beside a G yet) G moves nothing, but learns its parameter: an
// E00 after it slides down by 0x20 steps.
TEST(TonePortamento, WithoutATargetDoesNothing) {
    ItSong song = EffectSong(2);
    song.patterns[0].cells = {NoteWithEffect(-1), EffectOnRow(1, -1, G, 0x20), EffectOnRow(2, -1, E, 0x00)};
    EXPECT_EQ(Frequencies(SentDuringRow(song, 1, 4)),
              (std::vector<int64_t>{kPitchC5, kPitchC5, kPitchC5, SlidDown(kPitchC5, 0x20)}));
}

// E, F, G and L share one memory: at speed 2 each row slides once, on its second tick.
TEST(PitchSlideMemory, GAfterEUsesTheEParameter) {
    ItSong song = EffectSong(2);
    song.patterns[0].cells = {NoteWithEffect(-1, E, 0x08),
                              NoteOnRow(1, 84, -1, G, 0x00),  // toward C-7, far above
                              EffectOnRow(2, -1, CommandLetter('L'), 0x00),
                              EffectOnRow(3, -1, G, 0x03),  // G's own parameter becomes E's
                              EffectOnRow(4, -1, E, 0x00)};
    const std::vector<SentToVoice> sent = SentEachTick(song, 5 * 2);
    std::vector<int64_t> endOfRows;
    for (int row = 0; row < 5; ++row) endOfRows.push_back(sent[size_t(2 * row + 1)].frequency);
    const uint32_t afterE = SlidDown(kPitchC5, 8);
    const uint32_t afterG = SlidUp(afterE, 8);
    const uint32_t afterL = SlidUp(afterG, 8);
    const uint32_t afterG03 = SlidUp(afterL, 3);
    EXPECT_EQ(endOfRows, (std::vector<int64_t>{afterE, afterG, afterL, afterG03, SlidDown(afterG03, 3)}));
}

// The volume column's portamento speed is twice its digit; digit 0 (193) keeps the memory, which a G
// without a target has set to 0x35 on the row before.
TEST(PitchSlideMemory, VolumeColumnPortamentoSpeedIsTwiceTheDigit) {
    struct Case {
        uint8_t value;
        int speed;
    };
    const Case cases[] = {{193, 0x35}, {194, 2}, {198, 10}, {202, 18}};
    for (const Case& c : cases) {
        ItSong song = EffectSong(2);
        song.patterns[0].cells = {NoteWithEffect(-1), EffectOnRow(1, -1, G, 0x35),
                                  NoteOnRow(2, 96, c.value)};  // toward C-8, far above
        EXPECT_EQ(Frequencies(SentDuringRow(song, 2, 2)),
                  (std::vector<int64_t>{kPitchC5, SlidUp(kPitchC5, c.speed)}))
            << int(c.value);
    }
}

}  // namespace
