// H and U vibrato, K, the volume column's vibrato, J arpeggio and the S3x waveform choice, read off the
// frequency the driver is sent: the effect song's frequency is the pitch the channel hands over, which
// carries the vibrato or arpeggio of the tick while the channel's own pitch stays.

#include <gtest/gtest.h>

#include <vector>

#include "player/random.h"
#include "support/effect_song.h"

namespace {

const int H = CommandLetter('H');
const int S = CommandLetter('S');
constexpr uint8_t kRampDown = 0x31;  // S31: the ramp down, which starts at +64
const uint32_t kPitch = NotePitch(kNoteG5);

// The note with S3x on row 0, then the rows under test; frequencies of `ticks` ticks from `row` on.
std::vector<int64_t> VibratoFrequencies(uint8_t speed, uint8_t waveform, std::vector<ItCell> rows, int row,
                                        int ticks) {
    ItSong song = EffectSong(speed);
    song.patterns[0].cells = {NoteOnRow(0, kNoteG5, -1, S, waveform)};
    song.patterns[0].cells.insert(song.patterns[0].cells.end(), rows.begin(), rows.end());
    return Frequencies(SentDuringRow(song, row, ticks));
}

// Steps of vibrato or arpeggio, each as the frequency that kPitch moved by them gives.
std::vector<int64_t> MovedBy(const std::vector<int>& steps) {
    std::vector<int64_t> frequencies;
    for (int step : steps) frequencies.push_back(Moved(kPitch, step));
    return frequencies;
}

// Vibrato acts on tick 0 already, from position 0, and the position steps by 4 x speed: H4F (depth
// 60) reads ramp entries 0, 16, 32 (64, 56, 48). The next row, without vibrato, plays the pitch itself.
TEST(Vibrato, HActsOnTickZeroThroughTheOverride) {
    EXPECT_EQ(VibratoFrequencies(3, kRampDown, {EffectOnRow(1, -1, H, 0x4F)}, 1, 4), MovedBy({15, 13, 11, 0}));
}

// U keeps the digit as the depth: a quarter of H's at the same digit. Speed 0 keeps position 0.
TEST(Vibrato, UHasAQuarterOfTheDepthOfH) {
    EXPECT_EQ(VibratoFrequencies(1, kRampDown,
                                 {EffectOnRow(1, -1, CommandLetter('U'), 0x0F), EffectOnRow(2, -1, H, 0x0F)}, 1, 2),
              MovedBy({3, 15}));  // (15 x 64) >> 8, (60 x 64) >> 8
}

// The product is shifted arithmetically, so small negative values round down to a whole step. HB1
// (depth 4) reads ramp entries 0, 44, 88, 132: 64, 42, 20, -2, which give 1, 0, 0 and -1 steps; HCF on
// the sine reads entry 192 on tick 4, -64: the full depth down.
TEST(Vibrato, NegativeWaveValuesRoundTowardMinusInfinity) {
    EXPECT_EQ(VibratoFrequencies(4, kRampDown, {EffectOnRow(1, -1, H, 0xB1)}, 1, 4), MovedBy({1, 0, 0, -1}));
    EXPECT_EQ(VibratoFrequencies(5, 0x30, {EffectOnRow(1, -1, H, 0xCF)}, 1, 5).back(), Moved(kPitch, -15));
}

// Waveform 3 draws a new value from the module's generator on every tick. Before the vibrato the note
// drew two numbers: the pan of a sample choice (of the two that a cell with note and instrument makes,
// only the second finds an instrument on the channel's first note) and the instrument's volume at the
// voice's start.
TEST(Vibrato, RandomWaveformDrawsEveryTick) {
    RandomGenerator expected;
    for (int draw = 0; draw < 2; ++draw) expected.Next();
    std::vector<int> steps;
    for (int tick = 0; tick < 4; ++tick) steps.push_back((60 * ((expected.Next() & 127) - 64)) >> 8);
    EXPECT_EQ(VibratoFrequencies(4, 0x33, {EffectOnRow(1, -1, H, 0x0F)}, 1, 4), MovedBy(steps));
}

// S3x chooses the vibrato waveform; x of 4 and above is ignored (S34 leaves the square of S32). HFF
// reads square entries 0, 60, 120, 180, 240: 64 on the first half, 0 (not -64) on the second.
TEST(Vibrato, S3ChoosesTheWaveform) {
    EXPECT_EQ(VibratoFrequencies(5, 0x32, {EffectOnRow(1, -1, S, 0x34), EffectOnRow(2, -1, H, 0xFF)}, 2, 5),
              MovedBy({15, 15, 15, 0, 0}));
}

// K vibrates with the speed and depth in force (H28: speed 2, depth 32, positions 0 and 8 on row 1),
// and its parameter is a volume slide: K0F reads ramp entries 16 and 24 (56, 52) and lowers the
// volume 30 by 15 on both ticks.
TEST(Vibrato, KKeepsSpeedAndDepth) {
    ItSong song = EffectSong(2);
    song.patterns[0].cells = {NoteOnRow(0, kNoteG5, -1, S, kRampDown), EffectOnRow(1, -1, H, 0x28),
                              EffectOnRow(2, 30, CommandLetter('K'), 0x0F)};
    const std::vector<SentToVoice> sent = SentDuringRow(song, 2, 2);
    EXPECT_EQ(Frequencies(sent), MovedBy({7, 6}));
    EXPECT_EQ(Volumes(sent), SentVolumes({15, 0}));
}

// The volume column's vibrato sets only the depth (4 x digit) and takes the speed of H30 before it.
// The instrument alone restarts the note and its vibrato at position 0: 212 (depth 36) reads ramp
// entries 0, 12, 24 (64, 58, 52); then 203 (digit 0) keeps depth 36 at entries 36, 48, 60 (46, 40, 34).
TEST(Vibrato, VolumeColumnVibratoSetsTheDepthOnly) {
    const ItCell restartWithVibrato{2, 0, -1, 1, 212, -1, -1};
    EXPECT_EQ(VibratoFrequencies(3, kRampDown, {EffectOnRow(1, -1, H, 0x30), restartWithVibrato, EffectOnRow(3, 203)},
                                 1, 9),
              MovedBy({0, 0, 0, 9, 8, 7, 6, 5, 4}));
}

// J037 at speed 6: base, +3, +7, base, +3, +7 semitones; J00 plays the remembered chord; the largest,
// JFF, is 15 semitones. The base ticks play the note's own pitch.
TEST(Arpeggio, CyclesThroughTheNibblesEveryThreeTicks) {
    ItSong song = EffectSong(6);
    const int J = CommandLetter('J');
    song.patterns[0].cells = {NoteOnRow(0, kNoteG5, -1, J, 0x37), EffectOnRow(1, -1, J, 0x00),
                              EffectOnRow(2, -1, J, 0xFF)};
    const std::vector<int64_t> sent = Frequencies(SentEachTick(song, 3 * 6));
    const std::vector<int> chord = {0, 48, 112, 0, 48, 112};
    std::vector<int> steps = chord;
    steps.insert(steps.end(), chord.begin(), chord.end());
    steps.insert(steps.end(), {0, 240, 240, 0, 240, 240});
    EXPECT_EQ(sent, MovedBy(steps));
}

}  // namespace
