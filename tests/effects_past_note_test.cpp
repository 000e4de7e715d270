// S70..S72 act on the channel's background voices on every tick of their row, read off what the driver
// is sent for the older notes; the whole tick runs, since background voices come from the voice choice.

#include <gtest/gtest.h>

#include <vector>

#include "support/voice_song.h"

namespace {

constexpr uint8_t kSpeed = 3;
constexpr uint16_t kFadeOut = 128;

// Channels 0 and 1 play a note on each of rows 0 and 1; the instrument's new-note action is continue,
// so every older note goes on as a background voice, and it fades out by 128 a tick once it fades.
// Row 2 of channel 0 carries S7x; when noteWithEffect is set, both channels also play a new note on
// row 2. The notes of rows 0 and 1 take the driver voices in order: channel 0's are 0 and 2, channel
// 1's 1 and 3; row 2's go to voices 4 and 5 unless a cut freed a lower one.
ItSong LayeredNotes(uint8_t pastNoteParameter, bool noteWithEffect) {
    ItSong song = EngineSong(kSpeed);
    song.instruments[0].newNoteAction = ACTION_CONTINUE;
    song.instruments[0].fadeOut = kFadeOut;
    for (int row = 0; row < 3; ++row)
        for (int channel = 0; channel < 2; ++channel) {
            ItCell cell{row, channel, 60 + row, 1, -1, -1, -1};
            if (row == 2 && !noteWithEffect) cell.note = cell.instrument = -1;
            if (row == 2 && channel == 0) {
                cell.command = CMD_SPECIAL;
                cell.parameter = pastNoteParameter;
            }
            song.patterns[0].cells.push_back(cell);
        }
    return song;
}

// The volume sent for a full note after `fadeTicks` ticks of fading.
int64_t FadedVolume(int fadeTicks) {
    VolumeFactors factors;
    factors.fade = 1024 - kFadeOut * fadeTicks;
    return SentVolumeOf(factors);
}

// Row 1 sent row 0's note of channel 0 to the background: it is cut on row 2's first tick, while
// channel 0's own note and channel 1's background note sound on.
TEST(PastNoteAction, S70CutsTheChannelsBackgroundVoicesOnTickZero) {
    SongOnDriver played(LayeredNotes(0x70, false));
    ASSERT_TRUE(played.module);
    played.Tick(2 * kSpeed);
    ASSERT_EQ(played.Sent(0).stopCount, 1) << "only the stop before its start";
    played.Tick();
    EXPECT_EQ(played.Sent(0).stopCount, 2);
    EXPECT_EQ(played.Sent(2).stopCount, 1) << "channel 0's own note";
    EXPECT_EQ(played.Sent(1).stopCount, 1) << "channel 1's background note";
    EXPECT_EQ(played.Sent(3).stopCount, 1);
}

// S70 acts on every tick: on row 2's first tick it cuts row 0's note before the voice choice, so
// channel 0's new note takes that voice (driver voice 0) and channel 1's takes voice 4; the note that
// the new note sends to the background on tick 0 (after the effects ran) is cut on tick 1.
TEST(PastNoteAction, S70CutsOnEveryTickOfTheRow) {
    SongOnDriver played(LayeredNotes(0x70, true));
    ASSERT_TRUE(played.module);
    played.Tick(2 * kSpeed + 1);
    EXPECT_EQ(played.Sent(0).playCount, 2);
    EXPECT_EQ(played.Sent(2).stopCount, 1) << "still channel 0's note while S70 ran";
    played.Tick();
    EXPECT_EQ(played.Sent(2).stopCount, 2);
    EXPECT_EQ(played.Sent(0).stopCount, 2) << "the new foreground note sounds on: only the stops before its starts";
    for (int channel1 : {1, 3, 4}) EXPECT_EQ(played.Sent(channel1).stopCount, 1) << "voice " << channel1;
}

// S71 releases and S72 fades the background voices through row 2; the foreground voice and channel 1's
// notes keep their key and volume. Without a volume envelope a released note fades as well; the
// note that goes to the background on tick 0 is reached from tick 1 on.
TEST(PastNoteAction, S71ReleasesAndS72Fades) {
    for (uint8_t parameter : {uint8_t{0x71}, uint8_t{0x72}}) {
        SongOnDriver played(LayeredNotes(parameter, true));
        ASSERT_TRUE(played.module);
        played.Tick(3 * kSpeed);
        const bool released = parameter == 0x71;
        EXPECT_EQ(played.Sent(0).keyHeld, !released) << std::hex << int(parameter);
        EXPECT_EQ(played.Sent(2).keyHeld, !released) << std::hex << int(parameter);
        EXPECT_EQ(played.Sent(0).volume, FadedVolume(2)) << std::hex << int(parameter);
        EXPECT_EQ(played.Sent(2).volume, FadedVolume(1)) << std::hex << int(parameter);
        for (int untouched : {4, 1, 3, 5}) {
            EXPECT_TRUE(played.Sent(untouched).keyHeld) << std::hex << int(parameter) << " voice " << untouched;
            EXPECT_EQ(played.Sent(untouched).volume, 255) << std::hex << int(parameter) << " voice " << untouched;
        }
    }
}

// S77 and above are not past-note actions: the background voices keep sounding, held and unfaded.
TEST(PastNoteAction, S77AndAboveDoNothing) {
    for (uint8_t parameter : {uint8_t{0x77}, uint8_t{0x7F}}) {
        SongOnDriver played(LayeredNotes(parameter, true));
        ASSERT_TRUE(played.module);
        played.Tick(3 * kSpeed);
        for (int background : {0, 2}) {
            EXPECT_EQ(played.Sent(background).stopCount, 1) << std::hex << int(parameter) << " voice " << background;
            EXPECT_TRUE(played.Sent(background).keyHeld) << std::hex << int(parameter) << " voice " << background;
            EXPECT_EQ(played.Sent(background).volume, 255) << std::hex << int(parameter) << " voice " << background;
        }
    }
}

}  // namespace
