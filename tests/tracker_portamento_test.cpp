// Tone portamento by the tracker's rules: its memory apart from E and F's without compatible Gxx, the
// volume column's g at G's speeds and its e and f through E and F's memory, the sample an instrument
// number beside a slide swaps in, and a sample offset beside a sliding note. Read off what the
// recording driver is sent for the channel's voice, on the effect song's sample (C-5 at 65,536 Hz, so
// that the frequency sent is the pitch), with linear slides.

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.h"
#include "support/effect_song.h"
#include "support/voice_song.h"

namespace {

constexpr int kNoteC6 = kNoteC5 + 12;
constexpr int kNoteD5 = kNoteC5 + 2;

ItSong LinearSong() {
    ItSong song = EffectSong();
    song.otherFlags |= IT_FLAG_LINEAR_SLIDES;
    return song;
}

ItCell Cell(int row, int note, int instrument, int volume, char command = 0, int parameter = 0) {
    return ItCell{row, 0, note, instrument, volume, command ? CommandLetter(command) : -1, command ? parameter : -1};
}

// The frequencies sent on each tick of rows 0 .. rows - 1 at speed 2.
std::vector<int64_t> FrequenciesOf(ItSong song, const std::vector<ItCell>& cells, int rows, Playback playback) {
    song.speed = 2;
    song.patterns[0].cells = cells;
    return Each(SongOnDriver(song, 32, playback).EachTick(2 * rows), &RecordedVoice::frequency);
}

struct MemoryCase {
    const char* name;
    uint16_t flags;
    Playback playback;
    int steps;  // what G00 on row 3 slides, after G10 on row 1 and E01 on row 2
};

std::ostream& operator<<(std::ostream& out, const MemoryCase& c) { return out << c.name; }

class PortamentoMemoryTest : public testing::TestWithParam<MemoryCase> {};

TEST_P(PortamentoMemoryTest, IsSharedWithEAndFOnlyWithCompatibleGxx) {
    const MemoryCase& c = GetParam();
    ItSong song = LinearSong();
    song.otherFlags |= c.flags;
    const std::vector<int64_t> f = FrequenciesOf(
        song,
        {Cell(0, kNoteC5, 1, -1), Cell(1, kNoteC6, -1, -1, 'G', 0x10), Cell(2, -1, -1, -1, 'E', 0x01),
         Cell(3, -1, -1, -1, 'G', 0)},
        4, c.playback);
    EXPECT_EQ(f[7], SlidUp(uint32_t(f[6]), c.steps));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PortamentoMemoryTest,
    testing::Values(MemoryCase{"the tracker's G keeps its own memory", 0, Playback::Tracker, 0x10},
                    MemoryCase{"with compatible Gxx it shares E and F's", IT_FLAG_COMPATIBLE_GXX, Playback::Tracker, 1},
                    MemoryCase{"the player's always shares it", 0, Playback::Player, 1}),
    CaseName());

// The volume column's g by the tracker's table (g05 at G20's 32 steps a tick); the player's slides by
// twice the digit.
TEST(TrackerPortamento, TheVolumeColumnsGSlidesAtGsSpeeds) {
    const std::vector<ItCell> cells = {Cell(0, kNoteC5, 1, -1), Cell(1, kNoteC6, -1, VC_TONE_PORTAMENTO + 5)};
    const uint32_t c5 = NotePitch(kNoteC5);
    EXPECT_EQ(FrequenciesOf(LinearSong(), cells, 2, Playback::Tracker)[3], SlidUp(c5, 32));
    EXPECT_EQ(FrequenciesOf(LinearSong(), cells, 2, Playback::Player)[3], SlidUp(c5, 10));
}

// The volume column's f0 slides up by the memory of E and F (8 steps, left by F08); the player's keeps
// one of its own, empty here.
TEST(TrackerPortamento, TheVolumeColumnsPitchSlidesShareEAndFsMemory) {
    const std::vector<ItCell> cells = {Cell(0, kNoteC5, 1, -1), Cell(1, -1, -1, -1, 'F', 0x08),
                                       Cell(2, -1, -1, VC_PITCH_SLIDE_UP)};
    const std::vector<int64_t> tracker = FrequenciesOf(LinearSong(), cells, 3, Playback::Tracker);
    EXPECT_EQ(tracker[5], SlidUp(uint32_t(tracker[4]), 8));
    const std::vector<int64_t> player = FrequenciesOf(LinearSong(), cells, 3, Playback::Player);
    EXPECT_EQ(player[5], player[4]);
}

// Instrument 1 maps C-5 to sample 1 and D-5 to sample 2, whose C-5 rate is twice sample 1's.
ItSong TwoSampleSong() {
    ItSong song = LinearSong();
    ItSample second = song.samples[0];
    second.c5Speed = 2 * kPitchC5;
    song.samples.push_back(second);
    song.instruments[0].noteMap[kNoteD5].sample = 2;
    return song;
}

struct SwapCase {
    const char* name;
    bool instruments;
    uint16_t flags;
    Playback playback;
    bool swaps;
    double frequencyRatio;  // of the frequency on the swap's tick to the one before
};

std::ostream& operator<<(std::ostream& out, const SwapCase& c) { return out << c.name; }

class PortamentoSwapTest : public testing::TestWithParam<SwapCase> {};

TEST_P(PortamentoSwapTest, SwapsTheSampleOfAnInstrumentNumberBesideTheSlide) {
    const SwapCase& c = GetParam();
    ItSong song = TwoSampleSong();
    song.otherFlags |= c.flags;
    if (!c.instruments) {
        song.useInstruments = false;
        song.instruments.clear();
    }
    const int slideTo = c.instruments ? kNoteD5 : kNoteC6;
    const int number = c.instruments ? 1 : 2;
    song.speed = 2;
    song.patterns[0].cells = {Cell(0, kNoteC5, 1, -1), Cell(1, slideTo, number, -1, 'G', 0x01)};
    SongOnDriver played(song, 32, c.playback);
    played.Tick(2);
    const RecordedVoice before = played.Sent();
    played.Tick(1);
    const RecordedVoice& swapped = played.Sent();
    EXPECT_EQ(swapped.playCount, c.swaps ? 2 : 1);
    const Sample* second = played.module->SongRecords().SampleAt(2);
    EXPECT_EQ(swapped.lastPlay.sampleHandle == second->handle, c.swaps);
    EXPECT_EQ(swapped.lastPlay.start, 0u);
    EXPECT_NEAR(double(swapped.frequency) / double(before.frequency), c.frequencyRatio, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PortamentoSwapTest,
    testing::Values(SwapCase{"the sample starts over at the frequency the slide had reached", true, 0,
                             Playback::Tracker, true, 1},
                    SwapCase{"without instruments too", false, 0, Playback::Tracker, true, 1},
                    SwapCase{"with compatible Gxx the instrument's sample stays", true, IT_FLAG_COMPATIBLE_GXX,
                             Playback::Tracker, false, 1},
                    SwapCase{"with compatible Gxx a sample number swaps it at the pitch the slide had reached",
                             false, IT_FLAG_COMPATIBLE_GXX, Playback::Tracker, true, 2},
                    SwapCase{"the player's rules keep the sample", true, 0, Playback::Player, false, 1}),
    CaseName());

// A sample offset beside a note that slides moves the sliding note to the offset.
TEST(TrackerPortamento, ASampleOffsetBesideASlidingNoteMovesIt) {
    ItSong song = LinearSong();
    song.samples[0].data.assign(0x2000, 0x40);
    song.speed = 2;
    song.patterns[0].cells = {Cell(0, kNoteC5, 1, -1), Cell(1, kNoteC6, -1, VC_TONE_PORTAMENTO + 1, 'O', 0x10)};
    SongOnDriver tracker(song, 32, Playback::Tracker);
    tracker.Tick(3);
    EXPECT_EQ(tracker.Sent().playCount, 2);
    EXPECT_EQ(tracker.Sent().lastPlay.start, 0x1000u);
    SongOnDriver player(song, 32, Playback::Player);
    player.Tick(3);
    EXPECT_EQ(player.Sent().playCount, 1);
}

}  // namespace
