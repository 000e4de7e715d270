// Vibrato by the tracker's rules: the sample's auto-vibrato in fine steps of 1/64 semitone, restarting
// with a new note and not under tone portamento, and the old effects' vibrato, twice as deep and the
// other way round. Read off the frequencies the recording driver is sent, on the effect song's sample
// (C-5 at 65,536 Hz).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/effect_song.h"
#include "support/voice_song.h"

namespace {

// 2^(cents / 1200) as the ratio of two frequencies sent.
double Ratio(int64_t frequency, int64_t base) { return double(frequency) / double(base); }
double Semitones(double fraction) { return std::pow(2.0, fraction / 12); }

// The sample's auto-vibrato: a quarter of the sine a tick (speed 64), at most depth 4, which it reaches
// by 255 / 256 a tick. On the third tick the depth is 2 and the sine at its bottom (-64).
ItSong AutoVibratoSong(uint8_t speed) {
    ItSong song = EffectSong(speed);
    song.otherFlags |= IT_FLAG_LINEAR_SLIDES;
    song.samples[0].vibratoSpeed = 64;
    song.samples[0].vibratoDepth = 4;
    song.samples[0].vibratoRate = 255;
    return song;
}

// Depth 2 at the bottom of the sine: the tracker's swing is 2 * 64 / 64 = 2 steps of 1/64 semitone; the
// player's is 2 * 64 / 256 = 0.5 of its steps of 1/16 semitone, rounded down to a whole one.
TEST(AutoVibrato, SwingsInFineStepsOf164Semitone) {
    ItSong song = AutoVibratoSong(1);
    song.patterns[0].cells = {NoteWithEffect(-1)};
    const int64_t base = NotePitch(kNoteC5);
    const std::vector<int64_t> tracker =
        Each(SongOnDriver(song, 32, Playback::Tracker).EachTick(3), &RecordedVoice::frequency);
    const std::vector<int64_t> player =
        Each(SongOnDriver(song, 32, Playback::Player).EachTick(3), &RecordedVoice::frequency);
    EXPECT_NEAR(Ratio(tracker[2], base), Semitones(-2.0 / 64), 1e-5);
    EXPECT_NEAR(Ratio(player[2], base), Semitones(-1.0 / 16), 1e-5);
}

// A new note starts the auto-vibrato over (its third tick at depth 2), a note that slides to its pitch
// goes on with it (at full depth, 4, and the sine at the bottom again on the eleventh tick).
TEST(AutoVibrato, StartsOverWithANewNoteButNotUnderTonePortamento) {
    const int64_t d5 = NotePitch(kNoteC5 + 2);
    const struct {
        const char* name;
        ItCell second;
        double semitones;
    } rows[] = {{"a new note", NoteOnRow(4, kNoteC5 + 2), -2.0 / 64},
                {"tone portamento", NoteOnRow(4, kNoteC5 + 2, -1, CommandLetter('G'), 0xFF), -4.0 / 64}};
    for (const auto& row : rows) {
        ItSong song = AutoVibratoSong(2);
        song.patterns[0].cells = {NoteWithEffect(-1), row.second};
        const std::vector<int64_t> sent =
            Each(SongOnDriver(song, 32, Playback::Tracker).EachTick(11), &RecordedVoice::frequency);
        EXPECT_NEAR(Ratio(sent[10], d5), Semitones(row.semitones), 1e-5) << row.name;
    }
}

// H4F: on the tick after the first, the sine at 16 (24) times depth 60; the player's swings up by
// 60 * 24 / 256 = 5 steps, the old effects' down by twice as many (11: 60 * 24 / 128, rounded down).
TEST(OldEffects, VibratoIsTwiceAsDeepAndTheOtherWayRound) {
    const struct {
        const char* name;
        uint16_t flags;
        Playback playback;
        uint32_t frequency;
    } rows[] = {{"player", 0, Playback::Player, SlidUp(NotePitch(kNoteC5), 5)},
                {"tracker", 0, Playback::Tracker, SlidUp(NotePitch(kNoteC5), 5)},
                {"tracker with old effects", IT_FLAG_OLD_EFFECTS, Playback::Tracker, SlidDown(NotePitch(kNoteC5), 11)}};
    for (const auto& row : rows) {
        ItSong song = EffectSong(2);
        song.otherFlags |= row.flags;
        song.patterns[0].cells = {NoteWithEffect(-1, CommandLetter('H'), 0x4F)};
        EXPECT_EQ(SongOnDriver(song, 32, row.playback).EachTick(2)[1].frequency, int64_t(row.frequency)) << row.name;
    }
}

}  // namespace
