// S70..S72 act on the channel's background voices on every tick of their row; the whole tick runs
// here, since background voices come from the voice choice.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/it_loading.h"
#include "support/it_writer.h"
#include "support/recording_driver.h"

namespace {

constexpr int kSpeed = 3;

// Channels 0 and 1 play a note on each of rows 0 and 1; the instrument's new-note action is continue,
// so every older note goes on as a background voice. Row 2 of channel 0 carries S7x; when
// noteWithEffect is set, both channels also play a new note on row 2.
std::unique_ptr<ItModule> LoadLayeredNotes(RecordingDriver& driver, uint8_t pastNoteParameter,
                                           bool noteWithEffect) {
    ItSong song;
    song.useInstruments = true;
    song.speed = kSpeed;
    ItInstrument instrument;
    instrument.newNoteAction = ACTION_CONTINUE;
    song.instruments.push_back(instrument);
    ItSample sample;
    sample.data.assign(64, 0x40);
    song.samples.push_back(sample);
    ItPattern pattern;
    for (int row = 0; row < 3; ++row)
        for (int channel = 0; channel < 2; ++channel) {
            ItCell cell{row, channel, 60 + row, 1, -1, -1, -1};
            if (row == 2 && !noteWithEffect) cell.note = cell.instrument = -1;
            if (row == 2 && channel == 0) {
                cell.command = CMD_SPECIAL;
                cell.parameter = pastNoteParameter;
            }
            pattern.cells.push_back(cell);
        }
    song.patterns.push_back(pattern);
    auto module = LoadItModule(driver, BuildItFile(song));
    if (!module) return nullptr;
    driver.PlayStart();
    module->Start();
    // the recorded voices keep sounding until cut
    for (RecordedVoice& voice : driver.voices) voice.playing = 1;
    return module;
}

std::vector<int> ActiveBackgroundVoices(const ItModule& module, int channel) {
    std::vector<int> found;
    for (int i = 0; i < kEngineVoiceCount; ++i) {
        const Voice& voice = module.voices[i];
        if (voice.active && voice.background && voice.channelIndex == channel) found.push_back(i);
    }
    return found;
}

void RunTicks(ItModule& module, int count) {
    for (int i = 0; i < count; ++i) module.HandleTick();
}

TEST(PastNoteAction, S70CutsTheChannelsBackgroundVoicesOnTickZero) {
    RecordingDriver driver;
    auto module = LoadLayeredNotes(driver, 0x70, false);
    ASSERT_TRUE(module);
    RunTicks(*module, 2 * kSpeed);  // rows 0 and 1
    const std::vector<int> before = ActiveBackgroundVoices(*module, 0);
    ASSERT_EQ(before.size(), 1u) << "row 1 sent row 0's note to the background";
    const Voice& cut = module->voices[before[0]];
    const int32_t stopsBefore = driver.voices[cut.driverVoice].stopCount;
    RunTicks(*module, 1);
    EXPECT_FALSE(cut.active);
    EXPECT_EQ(driver.voices[cut.driverVoice].stopCount, stopsBefore + 1);
    // Channel 0's own note and channel 1's background voice are untouched.
    ASSERT_NE(module->channels[0].voice, nullptr);
    EXPECT_TRUE(module->channels[0].voice->active);
    EXPECT_EQ(ActiveBackgroundVoices(*module, 1).size(), 1u);
}

// S70 acts on every tick: the note that a new note of the same row sends to the background on tick 0
// (after the effects ran) is cut on tick 1.
TEST(PastNoteAction, S70CutsOnEveryTickOfTheRow) {
    RecordingDriver driver;
    auto module = LoadLayeredNotes(driver, 0x70, true);
    ASSERT_TRUE(module);
    RunTicks(*module, 2 * kSpeed);
    const Voice* previous = module->channels[0].voice;
    ASSERT_NE(previous, nullptr);
    RunTicks(*module, 1);
    EXPECT_TRUE(previous->active);
    EXPECT_TRUE(previous->background);
    EXPECT_EQ(ActiveBackgroundVoices(*module, 0).size(), 1u);
    RunTicks(*module, 1);
    EXPECT_FALSE(previous->active);
    EXPECT_TRUE(ActiveBackgroundVoices(*module, 0).empty());
    ASSERT_NE(module->channels[0].voice, nullptr);
    EXPECT_TRUE(module->channels[0].voice->active);
    EXPECT_FALSE(module->channels[0].voice->background);
    EXPECT_EQ(ActiveBackgroundVoices(*module, 1).size(), 2u);
}

// S71 releases and S72 fades the background voices; the foreground voice keeps its key.
TEST(PastNoteAction, S71ReleasesAndS72Fades) {
    for (uint8_t parameter : {uint8_t{0x71}, uint8_t{0x72}}) {
        RecordingDriver driver;
        auto module = LoadLayeredNotes(driver, parameter, true);
        ASSERT_TRUE(module);
        RunTicks(*module, 2 * kSpeed + 2);
        const std::vector<int> background = ActiveBackgroundVoices(*module, 0);
        ASSERT_EQ(background.size(), 2u) << std::hex << int(parameter);
        for (int index : background) {
            const Voice& voice = module->voices[index];
            if (parameter == 0x71) {
                EXPECT_FALSE(voice.keyOn) << index;
            } else {
                EXPECT_TRUE(voice.keyOn) << index;
                EXPECT_TRUE(voice.fading) << index;
            }
        }
        EXPECT_TRUE(module->channels[0].voice->keyOn);
        for (int index : ActiveBackgroundVoices(*module, 1)) EXPECT_TRUE(module->voices[index].keyOn);
    }
}

// S77 and above are not past-note actions: the background voices keep sounding.
TEST(PastNoteAction, S77AndAboveDoNothing) {
    for (uint8_t parameter : {uint8_t{0x77}, uint8_t{0x7F}}) {
        RecordingDriver driver;
        auto module = LoadLayeredNotes(driver, parameter, true);
        ASSERT_TRUE(module);
        RunTicks(*module, 3 * kSpeed);
        for (int index : ActiveBackgroundVoices(*module, 0)) {
            EXPECT_TRUE(module->voices[index].keyOn);
            EXPECT_FALSE(module->voices[index].fading);
        }
        EXPECT_EQ(ActiveBackgroundVoices(*module, 0).size(), 2u);
    }
}

}  // namespace
