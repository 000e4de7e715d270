// Effects in whole ticks of small songs: with the row events before them and the hand-over after
// them, their results reach the driver only through the voice update.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/it_loading.h"
#include "support/it_writer.h"
#include "support/recording_driver.h"

namespace {

constexpr int kNoteC5 = 60;
constexpr int kNoteD5 = 62;
constexpr uint8_t kSpeed = 6;
constexpr uint32_t kC5Speed = 8363;

// One instrument on one sample; notes from 100 up map to no sample.
ItSong OneInstrumentSong(std::vector<ItCell> cells) {
    ItSong song;
    song.useInstruments = true;
    song.speed = kSpeed;
    ItInstrument instrument;
    for (size_t note = 100; note < instrument.noteMap.size(); ++note) instrument.noteMap[note].sample = 0;
    song.instruments.push_back(instrument);
    ItSample sample;
    sample.c5Speed = kC5Speed;
    sample.data.assign(256, 0x40);
    song.samples.push_back(sample);
    ItPattern pattern;
    pattern.cells = std::move(cells);
    song.patterns.push_back(pattern);
    return song;
}

struct Player {
    explicit Player(const ItSong& song) : module(LoadItModule(driver, BuildItFile(song))) {
        if (!module) return;
        driver.PlayStart();
        module->Start();
        for (RecordedVoice& voice : driver.voices) voice.playing = 1;
    }
    RecordedVoice& FirstVoice() { return driver.voices[module->voices[0].driverVoice]; }
    RecordingDriver driver;
    std::unique_ptr<ItModule> module;
};

// Q03 with the note's instrument: restarts on ticks 3, 6 and 9 of the run of rows carrying Q.
TEST(EffectsInSongs, RetriggerRestartsTheVoiceAcrossRows) {
    Player player(OneInstrumentSong({{0, 0, kNoteC5, 1, -1, CMD_RETRIGGER, 0x03}, {1, 0, -1, -1, -1, CMD_RETRIGGER, 0x00}}));
    ASSERT_TRUE(player.module);
    std::vector<int> starts;
    int32_t plays = 0;
    for (int t = 0; t < 3 * kSpeed; ++t) {
        player.module->HandleTick();
        if (player.FirstVoice().playCount != plays) starts.push_back(t);
        plays = player.FirstVoice().playCount;
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 3, 6, 9}));
    EXPECT_EQ(player.module->channels[0].voice, &player.module->voices[0]) << "restarted in place";
}

// G from C-5 to D-5 by 8 steps a tick: rises on the ticks after the first, stops at the target, and
// does not restart the note; the voice hears every step.
TEST(EffectsInSongs, TonePortamentoGlidesToTheNewNote) {
    Player player(OneInstrumentSong({{0, 0, kNoteC5, 1, -1, -1, -1}, {1, 0, kNoteD5, -1, -1, CMD_TONE_PORTAMENTO, 0x08}}));
    ASSERT_TRUE(player.module);
    const Channel& channel = player.module->channels[0];
    for (int t = 0; t < kSpeed; ++t) player.module->HandleTick();
    ASSERT_EQ(channel.pitch, 65536u);
    uint32_t previous = channel.pitch;
    for (int t = 0; t < kSpeed; ++t) {
        player.module->HandleTick();
        if (t == 0) EXPECT_EQ(channel.pitch, previous) << "tick 0 sets the target only";
        else EXPECT_GE(channel.pitch, previous);
        previous = channel.pitch;
        const uint64_t frequency = (uint64_t{channel.pitch} * kC5Speed + 32768) / 65536;
        EXPECT_EQ(player.FirstVoice().frequency, static_cast<int64_t>(frequency)) << "tick " << t;
    }
    EXPECT_EQ(channel.portaTarget, 73562u);
    EXPECT_EQ(channel.pitch, 73562u) << "four slides of 8 steps reach two semitones";
    EXPECT_EQ(player.FirstVoice().playCount, 1);
}

// A portamento to a note that maps to no sample neither moves the pitch nor learns its parameter.
TEST(EffectsInSongs, PortamentoToANoteWithoutSampleKeepsTheMemory) {
    Player player(OneInstrumentSong({{0, 0, kNoteC5, 1, -1, -1, -1},
                                     {1, 0, kNoteD5, -1, -1, CMD_TONE_PORTAMENTO, 0x01},
                                     {2, 0, 100, -1, -1, CMD_TONE_PORTAMENTO, 0x30}}));
    ASSERT_TRUE(player.module);
    const Channel& channel = player.module->channels[0];
    for (int t = 0; t < 2 * kSpeed; ++t) player.module->HandleTick();
    const uint32_t reached = channel.pitch;
    ASSERT_GT(reached, 65536u);
    ASSERT_LT(reached, 73562u);
    for (int t = 0; t < kSpeed; ++t) player.module->HandleTick();
    EXPECT_EQ(channel.pitchSlideMemory, 0x01);
    EXPECT_EQ(channel.portaTarget, 0u);
    EXPECT_EQ(channel.pitch, reached);
}

// Vibrato reaches the voice's frequency through the override while the channel's pitch stays.
TEST(EffectsInSongs, VibratoMovesTheFrequencyNotThePitch) {
    Player player(OneInstrumentSong({{0, 0, -1, -1, -1, CMD_SPECIAL, 0x31},  // ramp down: starts at +64
                                     {1, 0, kNoteC5, 1, -1, CMD_VIBRATO, 0x8F}}));
    ASSERT_TRUE(player.module);
    for (int t = 0; t < kSpeed + 1; ++t) player.module->HandleTick();
    const Channel& channel = player.module->channels[0];
    EXPECT_EQ(channel.pitch, 65536u);
    // +15 steps at tick 0: slideUpTable[15], 65536 x 2^(15/192) rounded
    const uint64_t raised = (uint64_t{69183} * kC5Speed + 32768) / 65536;
    EXPECT_EQ(player.FirstVoice().frequency, static_cast<int64_t>(raised));
}

}  // namespace
