// Pitch slides on Amiga periods: by the tracker's rules, a song without the linear slides flag slides E,
// F and G (and the volume column's e, f and g) on the period 8363 * 1712 / frequency, in the units of the
// format's documentation: E and F xx by 4 * xx a tick after the first, the fine forms by 4 * x once,
// the extra fine ones by x once, G by 4 * xx towards the target's period. A C-5 of an 8363 Hz sample has
// period 1712. The frequency sent is read back as a period.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/case_name.h"
#include "support/effect_song.h"

namespace {

constexpr uint32_t kAmigaC5Rate = 8363;
constexpr double kPeriodClock = 8363.0 * 1712;

struct AmigaCase {
    const char* name;
    std::vector<ItCell> cells;
    std::vector<double> periods;  // after each tick
};

std::ostream& operator<<(std::ostream& out, const AmigaCase& c) { return out << c.name; }

ItSong AmigaSong(std::vector<ItCell> cells, bool linearSlides) {
    ItSong song = EffectSong(3);
    song.samples[0].c5Speed = kAmigaC5Rate;
    song.otherFlags = uint16_t(0x01 | (linearSlides ? IT_FLAG_LINEAR_SLIDES : 0));
    song.patterns[0].cells = std::move(cells);
    return song;
}

class AmigaSlideTest : public testing::TestWithParam<AmigaCase> {};

TEST_P(AmigaSlideTest, MovesThePeriodInItsUnits) {
    const AmigaCase& c = GetParam();
    const std::vector<SentToVoice> sent =
        SentEachTick(AmigaSong(c.cells, false), int(c.periods.size()), Playback::Tracker);
    ASSERT_EQ(sent.size(), c.periods.size());
    for (size_t tick = 0; tick < sent.size(); ++tick)
        // The frequency sent is whole hertz: a period within what one hertz moves it.
        EXPECT_NEAR(kPeriodClock / double(sent[tick].frequency), c.periods[tick], 0.25) << "tick " << tick;
}

const int E = CommandLetter('E'), F = CommandLetter('F'), G = CommandLetter('G');

INSTANTIATE_TEST_SUITE_P(
    Slides, AmigaSlideTest,
    testing::Values(AmigaCase{"E01 lengthens the period by 4 a tick after the first", {NoteWithEffect(-1, E, 0x01)},
                              {1712, 1716, 1720}},
                    AmigaCase{"F02 shortens it by 8 a tick", {NoteWithEffect(-1, F, 0x02)}, {1712, 1704, 1696}},
                    AmigaCase{"EF2 lengthens it by 8 once", {NoteWithEffect(-1, E, 0xF2)}, {1720, 1720, 1720}},
                    AmigaCase{"FE3 shortens it by 3 once", {NoteWithEffect(-1, F, 0xE3)}, {1709, 1709, 1709}},
                    AmigaCase{"the volume column's e02 lengthens it by 32 a tick",
                              {NoteWithEffect(VC_PITCH_SLIDE_DOWN + 2)},
                              {1712, 1744, 1776}},
                    AmigaCase{"G08 slides by 32 a tick to the target's period and stops there",
                              {NoteWithEffect(-1), NoteOnRow(1, kNoteC5 + 1, -1, G, 0x08),
                               EffectOnRow(2, -1, G, 0x00)},
                              {1712, 1712, 1712, 1712, 1680, 1648, 1648, 1615.9, 1615.9}}),
    CaseName());

// With the linear slides flag, and by the player's rules in every song, E01 slides a sixteenth of a
// semitone a tick.
TEST(AmigaSlide, LinearSlidesAndThePlayersRulesSlideSixteenthsOfASemitone) {
    const std::vector<ItCell> cells = {NoteWithEffect(-1, E, 0x01)};
    const int64_t c5 = SentEachTick(AmigaSong(cells, true), 1, Playback::Tracker)[0].frequency;
    const int64_t slid = std::llround(double(c5) * std::pow(2.0, -1.0 / 192));
    EXPECT_NEAR(double(SentEachTick(AmigaSong(cells, true), 2, Playback::Tracker)[1].frequency), double(slid), 1);
    EXPECT_NEAR(double(SentEachTick(AmigaSong(cells, false), 2, Playback::Player)[1].frequency), double(slid), 1);
}

}  // namespace
