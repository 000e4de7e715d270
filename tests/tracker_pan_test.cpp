// Pans by the tracker's rules: surround (a header pan of 100, S91), panbrello (Yxy, S5x), S8x over the
// whole width, and the pans that notes and instrument numbers alone take. Read off the panning and the
// surround that voice 0 of the recording driver is sent, tick by tick.

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"
#include "support/effect_song.h"
#include "support/voice_song.h"

namespace {

constexpr int kSpeed = 3;

ItCell Command(int row, char letter, int parameter) { return EffectOnRow(row, -1, CommandLetter(letter), parameter); }
ItCell InstrumentAlone(int row, int instrument = 1) { return ItCell{row, 0, -1, instrument, -1, -1, -1}; }

std::vector<int64_t> Surrounds(const std::vector<SentToVoice>& sent) { return Each(sent, &SentToVoice::surround); }

// The effect song at speed 3 with a second instrument whose own pan is 48, and the channel's header pan.
ItSong PanSong(uint8_t channelPan, std::vector<ItCell> cells) {
    ItSong song = EffectSong(kSpeed);
    ItInstrument panned = song.instruments[0];
    panned.defaultPan = 48;
    song.instruments.push_back(panned);
    song.channelPan[0] = channelPan;
    song.patterns[0].cells = std::move(cells);
    return song;
}

struct PanCase {
    const char* name;
    uint8_t channelPan;
    std::vector<ItCell> cells;
    std::vector<int> pans;            // the pan sent after each tick, by the tracker's rules
    std::vector<int64_t> surrounds;   // and whether the voice was in surround, 0 or 1
};

std::ostream& operator<<(std::ostream& out, const PanCase& c) { return out << c.name; }

class TrackerPanTest : public testing::TestWithParam<PanCase> {};

TEST_P(TrackerPanTest, SendsThePanAndTheSurround) {
    const PanCase& c = GetParam();
    const std::vector<SentToVoice> sent = SentEachTick(PanSong(c.channelPan, c.cells), int(c.pans.size()), Playback::Tracker);
    EXPECT_EQ(Pannings(sent), SentPannings(c.pans));
    EXPECT_EQ(Surrounds(sent), c.surrounds);
}

INSTANTIATE_TEST_SUITE_P(
    Pans, TrackerPanTest,
    testing::Values(
        PanCase{"a header pan of 100 puts the channel's notes in surround, centred",
                100,
                {NoteWithEffect(-1), NoteOnRow(1, kNoteC5)},
                {32, 32, 32, 32},
                {1, 1, 1, 1}},
        PanCase{"S91 puts the channel in surround and S90 ends it at the channel's pan",
                16,
                {NoteWithEffect(-1, CommandLetter('S'), 0x91), Command(1, 'S', 0x90)},
                {32, 32, 32, 16},
                {1, 1, 1, 0}},
        PanCase{"X ends surround",
                16,
                {NoteWithEffect(-1, CommandLetter('S'), 0x91), Command(1, 'X', 0)},
                {32, 32, 32, 0},
                {1, 1, 1, 0}},
        PanCase{"the volume column's pan ends surround",
                16,
                {NoteWithEffect(-1, CommandLetter('S'), 0x91), EffectOnRow(1, VC_PAN_FIRST + 8)},
                {32, 32, 32, 8},
                {1, 1, 1, 0}},
        PanCase{"a note that takes its instrument's pan leaves surround, the next without one is back in it",
                100,
                {NoteWithEffect(-1), ItCell{1, 0, kNoteC5, 2, -1, -1, -1}, NoteOnRow(2, kNoteC5)},
                {32, 32, 32, 48, 48, 48, 32},
                {1, 1, 1, 0, 0, 0, 1}},
        PanCase{"no panbrello moves a note in surround",
                100,
                {NoteWithEffect(-1, CommandLetter('Y'), 0x66)},
                {32, 32, 32},
                {1, 1, 1}},
        // The tracker's own rendering of these cells pans 34, 36, 37, 39, 40, 41 (PanbrelloHold).
        PanCase{"Y66 swings the pan from tick 0 on, and the swing holds on a row without Y",
                32,
                {NoteWithEffect(-1, CommandLetter('Y'), 0x66), Command(1, 'Y', 0)},
                {34, 36, 37, 39, 40, 41, 41},
                {0, 0, 0, 0, 0, 0, 0}},
        PanCase{"X clears the swing",
                32,
                {NoteWithEffect(-1, CommandLetter('Y'), 0x66), Command(1, 'X', 0x80)},
                {34, 36, 37, 32},
                {0, 0, 0, 0}},
        PanCase{"S50 starts the sine again", 32,
                {NoteWithEffect(-1, CommandLetter('Y'), 0x66), Command(1, 'S', 0x50), Command(2, 'Y', 0)},
                {34, 36, 37, 37, 37, 37, 34},
                {0, 0, 0, 0, 0, 0, 0}},
        PanCase{"S8x spans the whole width: S88 at 34, S8F at the right side",
                32,
                {NoteWithEffect(-1, CommandLetter('S'), 0x88), Command(1, 'S', 0x8F)},
                {34, 34, 34, 64},
                {0, 0, 0, 0}}),
    CaseName());

// In a song without instruments a sample number alone leaves a sounding note as it is, its pan and its
// swing too, where the player's rules start it again at its sample's pan; a note takes its pan afresh.
TEST(TrackerPanbrello, ASampleNumberAloneKeepsTheNoteItsPanAndItsSwing) {
    ItSong song = PanSong(32, {NoteWithEffect(-1, CommandLetter('Y'), 0x66), InstrumentAlone(1), NoteOnRow(2, kNoteC5)});
    song.useInstruments = false;
    song.samples[0].defaultPan = SAMPLE_PAN_USED | 32;
    const std::vector<SentToVoice> tracker = SentEachTick(song, 7, Playback::Tracker);
    EXPECT_EQ(Pannings(tracker), SentPannings({34, 36, 37, 37, 37, 37, 32}));
    EXPECT_EQ(Each(tracker, &SentToVoice::playCount), (std::vector<int64_t>{1, 1, 1, 1, 1, 1, 2}));
    EXPECT_EQ(Each(SentEachTick(song, 7, Playback::Player), &SentToVoice::playCount),
              (std::vector<int64_t>{1, 1, 1, 2, 2, 2, 3}));
}

// The pan envelope moves a note, but not one in surround.
TEST(TrackerSurround, NoPanEnvelopeMovesANoteInSurround) {
    ItSong song = PanSong(100, {NoteWithEffect(-1)});
    song.instruments[0].panningEnvelope = ItEnvelope{ENVELOPE_ON, std::nullopt, 0, 0, 0, 0, {{16, 0}, {16, 10}}};
    EXPECT_EQ(Pannings(SentEachTick(song, 2, Playback::Tracker)), SentPannings({32, 32}));
    song.channelPan[0] = 32;
    EXPECT_EQ(Pannings(SentEachTick(song, 2, Playback::Tracker)), SentPannings({48, 48}));
}

// The player's rules play none of it: a header pan of 100 is the centre, S9x and Y do nothing, and S8x
// is four times the nibble.
TEST(TrackerSurround, ThePlayersRulesPlayNoneOfIt) {
    const std::vector<SentToVoice> sent = SentEachTick(
        PanSong(100, {NoteWithEffect(-1, CommandLetter('Y'), 0x66), Command(1, 'S', 0x91), Command(2, 'S', 0x8F)}), 7,
        Playback::Player);
    EXPECT_EQ(Pannings(sent), SentPannings({32, 32, 32, 32, 32, 32, 60}));
    EXPECT_EQ(Surrounds(sent), (std::vector<int64_t>(7, 0)));
}

}  // namespace
