// Effects in whole ticks of small songs: with the row events before them and the hand-over after
// them, their results reach the driver only through the voice update, and are read off what the driver
// is sent. The sample plays C-5 at 65,536 Hz, so the frequency sent is the channel's pitch.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "player/pitch_scale.h"
#include "player/tables.h"
#include "support/effect_song.h"
#include "support/voice_song.h"

namespace {

constexpr int kNoteD5 = 62;
constexpr int kFirstUnmappedNote = 100;
constexpr uint8_t kSpeed = 6;

// The effect song at speed 6 with the cells; notes from 100 up map to no sample.
ItSong OneInstrumentSong(std::vector<ItCell> cells) {
    ItSong song = EffectSong(kSpeed);
    for (size_t note = kFirstUnmappedNote; note < song.instruments[0].noteMap.size(); ++note)
        song.instruments[0].noteMap[note].sample = 0;
    song.patterns[0].cells = std::move(cells);
    return song;
}

// A glide's pitch on `ticks` ticks that slide after `from`: up by `steps` sixteenths of a semitone a
// tick, held at `target`.
std::vector<int64_t> GlideUp(uint32_t from, uint32_t steps, uint32_t target, int ticks) {
    std::vector<int64_t> pitches;
    uint32_t pitch = from;
    for (int i = 0; i < ticks; ++i) {
        pitch = std::min(ScalePitch(pitch, slideUpTable[steps]), target);
        pitches.push_back(pitch);
    }
    return pitches;
}

std::vector<int64_t> Row(const std::vector<int64_t>& values, int row) {
    return {values.begin() + row * kSpeed, values.begin() + (row + 1) * kSpeed};
}

// Q03 with the note's instrument: restarts on ticks 3, 6 and 9 of the run of rows carrying Q, on the
// voice that plays the note.
TEST(EffectsInSongs, RetriggerRestartsTheVoiceAcrossRows) {
    SongOnDriver played(OneInstrumentSong({{0, 0, kNoteC5, 1, -1, CMD_RETRIGGER, 0x03}, {1, 0, -1, -1, -1, CMD_RETRIGGER, 0x00}}));
    ASSERT_TRUE(played.module);
    std::vector<int> starts;
    int32_t plays = 0;
    for (int t = 0; t < 3 * kSpeed; ++t) {
        played.Tick();
        if (played.Sent(0).playCount != plays) starts.push_back(t);
        plays = played.Sent(0).playCount;
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 3, 6, 9}));
    EXPECT_EQ(played.Sent(1).playCount, 0) << "restarted in place";
}

// G from C-5 to D-5 by 8 steps a tick: rises on the ticks after the first, stops at the target, and
// does not restart the note; the voice hears every step.
TEST(EffectsInSongs, TonePortamentoGlidesToTheNewNote) {
    const ItSong song =
        OneInstrumentSong({{0, 0, kNoteC5, 1, -1, -1, -1}, {1, 0, kNoteD5, -1, -1, CMD_TONE_PORTAMENTO, 0x08}});
    const std::vector<SentToVoice> sent = SentEachTick(song, 2 * kSpeed);
    std::vector<int64_t> expected = {kPitchC5};
    for (int64_t pitch : GlideUp(kPitchC5, 8, notePitchTable[kNoteD5], kSpeed - 1)) expected.push_back(pitch);
    EXPECT_EQ(Row(Frequencies(sent), 1), expected) << "tick 0 sets the target only";
    EXPECT_EQ(Frequencies(sent).back(), 73562) << "the fifth slide passes D-5, and the target holds the pitch there";
    EXPECT_EQ(sent.back().playCount, 1);
}

// A portamento to a note that maps to no sample neither moves the pitch nor learns its parameter: row
// 3's G00 glides on with row 1's speed of one step a tick.
TEST(EffectsInSongs, PortamentoToANoteWithoutSampleKeepsTheMemory) {
    const ItSong song = OneInstrumentSong({{0, 0, kNoteC5, 1, -1, -1, -1},
                                           {1, 0, kNoteD5, -1, -1, CMD_TONE_PORTAMENTO, 0x01},
                                           {2, 0, kFirstUnmappedNote, -1, -1, CMD_TONE_PORTAMENTO, 0x30},
                                           {3, 0, kNoteD5, -1, -1, CMD_TONE_PORTAMENTO, 0x00}});
    const std::vector<int64_t> frequencies = Frequencies(SentEachTick(song, 4 * kSpeed));
    const uint32_t target = notePitchTable[kNoteD5];
    const std::vector<int64_t> row1 = GlideUp(kPitchC5, 1, target, kSpeed - 1);
    const uint32_t reached = uint32_t(row1.back());
    ASSERT_LT(reached, target);
    EXPECT_EQ(Row(frequencies, 2), std::vector<int64_t>(kSpeed, reached));
    std::vector<int64_t> row3 = {reached};
    for (int64_t pitch : GlideUp(reached, 1, target, kSpeed - 1)) row3.push_back(pitch);
    EXPECT_EQ(Row(frequencies, 3), row3);
}

// Vibrato reaches the voice's frequency through the override while the channel's pitch stays: the row
// after it plays the note's own pitch again.
TEST(EffectsInSongs, VibratoMovesTheFrequencyNotThePitch) {
    const ItSong song = OneInstrumentSong({{0, 0, -1, -1, -1, CMD_SPECIAL, 0x31},  // ramp down: starts at +64
                                           {1, 0, kNoteC5, 1, -1, CMD_VIBRATO, 0x8F}});
    const std::vector<int64_t> frequencies = Frequencies(SentEachTick(song, 2 * kSpeed + 1));
    EXPECT_EQ(frequencies[kSpeed], 69183) << "+15 steps at tick 0: slideUpTable[15]";
    EXPECT_EQ(frequencies.back(), kPitchC5);
}

}  // namespace
