// The channels' levels of the C API: each the loudest final volume among the voices a channel's notes
// started, 0 for a channel with nothing sounding and for a muted one, as of the next frame to render.

#include <gtest/gtest.h>

#include <tarnel/tarnel.h>

#include <array>
#include <vector>

#include "loaders/sample.h"
#include "support/it_writer.h"
#include "tools/render/song_handle.h"

namespace {

constexpr int kChannels = 64;
// The mixer's volumes are steps of 1/255: a level may lie one step below the exact product.
constexpr float kStep = 1.0f / 255;
constexpr uint32_t kSampleFrames = 256;

using Levels = std::array<float, kChannels>;

ItSample LoopedSample(uint8_t globalVolume = 64) {
    ItSample sample;
    sample.globalVolume = globalVolume;
    for (uint32_t i = 0; i < kSampleFrames; ++i) sample.data.push_back(uint8_t(i % 32 < 16 ? 0x50 : 0xB0));
    sample.flags |= SAMPLE_HEADER_LOOP;
    sample.loopEnd = kSampleFrames;
    return sample;
}

ItCell Note(int row, int channel, int volume, int sample = 1) {
    return ItCell{row, channel, kNoteC5, sample, volume, -1, -1};
}

ItSong SampleSong(std::vector<ItCell> cells) {
    ItSong song;
    ItPattern pattern;
    pattern.cells = std::move(cells);
    song.patterns = {pattern};
    song.samples = {LoopedSample()};
    return song;
}

SongHandle Open(const ItSong& song) {
    const std::vector<uint8_t> bytes = BuildItFile(song);
    tarnel_song* opened = nullptr;
    EXPECT_EQ(tarnel_open_memory(bytes.data(), bytes.size(), nullptr, &opened), TARNEL_OK);
    return SongHandle(opened);
}

void RenderFrames(tarnel_song* song, size_t frames) {
    std::vector<int16_t> buffer(2 * frames);
    ASSERT_EQ(tarnel_render(song, buffer.data(), frames), frames);
}

Levels LevelsOf(const tarnel_song* song) {
    Levels levels;
    levels.fill(-1.0f);
    EXPECT_EQ(tarnel_channel_levels(song, levels.data(), kChannels), TARNEL_OK);
    return levels;
}

// The level of a voice whose volume factors, each as a fraction of its full value, multiply to `product`.
void ExpectLevel(float level, float product) {
    EXPECT_LE(level, product + 1e-6f);
    EXPECT_GE(level, product - kStep - 1e-6f);
}

TEST(ChannelLevelsTest, EachChannelIsTheProductOfItsVolumes) {
    ItSong song = SampleSong({Note(0, 0, 64), Note(0, 1, 32), Note(0, 2, 64), Note(0, 4, 64, 2)});
    song.channelVolume[2] = 16;
    song.samples.push_back(LoopedSample(32));
    const SongHandle full = Open(song);
    song.globalVolume = 64;
    const SongHandle halfGlobal = Open(song);
    ASSERT_TRUE(full && halfGlobal);
    RenderFrames(full.get(), 100);
    RenderFrames(halfGlobal.get(), 100);

    const Levels levels = LevelsOf(full.get());
    ExpectLevel(levels[0], 1.0f);
    ExpectLevel(levels[1], 0.5f);    // note volume 32 of 64
    ExpectLevel(levels[2], 0.25f);   // channel volume 16 of 64
    EXPECT_EQ(levels[3], 0.0f);      // no note
    ExpectLevel(levels[4], 0.5f);    // sample global volume 32 of 64
    for (int ch = 5; ch < kChannels; ++ch) EXPECT_EQ(levels[ch], 0.0f) << "channel " << ch;

    const Levels halved = LevelsOf(halfGlobal.get());
    ExpectLevel(halved[0], 0.5f);    // song global volume 64 of 128
    ExpectLevel(halved[1], 0.25f);
}

TEST(ChannelLevelsTest, AVoiceThatEndsLeavesItsChannelAtZero) {
    ItSong song = SampleSong({Note(0, 0, 64), Note(0, 1, 64, 2)});
    ItSample oneShot = LoopedSample();
    oneShot.flags &= uint8_t(~SAMPLE_HEADER_LOOP);
    song.samples.push_back(oneShot);
    const SongHandle opened = Open(song);
    ASSERT_TRUE(opened);
    // C-5 of an 8,363 Hz sample steps about 0.19 frames an output frame: 256 frames last about 1,350.
    RenderFrames(opened.get(), 200);
    ExpectLevel(LevelsOf(opened.get())[1], 1.0f);
    RenderFrames(opened.get(), 2000);
    const Levels levels = LevelsOf(opened.get());
    ExpectLevel(levels[0], 1.0f);
    EXPECT_EQ(levels[1], 0.0f);
}

// A mute only keeps the channel out of the mix: its note goes on, and sounds again once unmuted.
TEST(ChannelLevelsTest, AMutedChannelIsZeroAndTheOthersKeepTheirs) {
    const SongHandle opened = Open(SampleSong({Note(0, 0, 64), Note(0, 1, 32)}));
    ASSERT_TRUE(opened);
    RenderFrames(opened.get(), 100);
    ASSERT_EQ(tarnel_mute_channel(opened.get(), 0, 1), TARNEL_OK);
    const Levels atOnce = LevelsOf(opened.get());
    EXPECT_EQ(atOnce[0], 0.0f);
    ExpectLevel(atOnce[1], 0.5f);
    RenderFrames(opened.get(), 5000);
    const Levels later = LevelsOf(opened.get());
    EXPECT_EQ(later[0], 0.0f);
    ExpectLevel(later[1], 0.5f);
    ASSERT_EQ(tarnel_mute_channel(opened.get(), 0, 0), TARNEL_OK);
    ExpectLevel(LevelsOf(opened.get())[0], 1.0f);
}

// A note that a new note replaces on its channel keeps sounding with the new-note action "continue":
// the channel's level is then the louder of the two.
TEST(ChannelLevelsTest, NotesLeftSoundingByANewNoteActionCountForTheirChannel) {
    const auto song = [](uint8_t newNoteAction) {
        ItSong s;
        s.useInstruments = true;
        ItInstrument instrument;
        instrument.newNoteAction = newNoteAction;
        s.instruments = {instrument};
        s.samples = {LoopedSample()};
        ItPattern pattern;
        pattern.cells = {Note(0, 0, 64), Note(1, 0, 16)};
        s.patterns = {pattern};
        return s;
    };
    constexpr uint8_t kCut = 0;
    constexpr uint8_t kContinue = 1;
    const SongHandle cut = Open(song(kCut));
    const SongHandle kept = Open(song(kContinue));
    ASSERT_TRUE(cut && kept);
    const size_t pastRowOne = 6 * 882 + 100;  // speed 6, 882 frames a tick at tempo 125
    RenderFrames(cut.get(), pastRowOne);
    RenderFrames(kept.get(), pastRowOne);
    ExpectLevel(LevelsOf(cut.get())[0], 0.25f);
    ExpectLevel(LevelsOf(kept.get())[0], 1.0f);
}

// Levels as of the next frame: after seeks both ways they are those of a song rendered straight there.
TEST(ChannelLevelsTest, AfterSeeksTheyAreThoseOfAStraightRender) {
    std::vector<ItCell> cells;
    for (int row = 0; row < 64; row += 4) cells.push_back(Note(row, row % 3, 64 - row));
    const ItSong song = SampleSong(cells);
    const SongHandle sought = Open(song);
    ASSERT_TRUE(sought);
    RenderFrames(sought.get(), 150000);
    for (const uint64_t frame : {uint64_t(90000), uint64_t(20000), uint64_t(140000), uint64_t(61234)}) {
        ASSERT_EQ(tarnel_seek_frame(sought.get(), frame), TARNEL_OK);
        const SongHandle straight = Open(song);
        ASSERT_TRUE(straight);
        RenderFrames(straight.get(), frame);
        EXPECT_EQ(LevelsOf(sought.get()), LevelsOf(straight.get())) << "at frame " << frame;
    }
}

TEST(ChannelLevelsTest, ArgumentsOutsideTheirRangesAreRefused) {
    const SongHandle opened = Open(SampleSong({Note(0, 0, 64), Note(0, 1, 64)}));
    ASSERT_TRUE(opened);
    RenderFrames(opened.get(), 100);
    Levels levels;
    EXPECT_EQ(tarnel_channel_levels(nullptr, levels.data(), 1), TARNEL_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(tarnel_channel_levels(opened.get(), nullptr, 1), TARNEL_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(tarnel_channel_levels(opened.get(), levels.data(), -1), TARNEL_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(tarnel_channel_levels(opened.get(), levels.data(), kChannels + 1), TARNEL_ERROR_INVALID_ARGUMENT);

    levels.fill(-1.0f);
    EXPECT_EQ(tarnel_channel_levels(opened.get(), levels.data(), 0), TARNEL_OK);
    EXPECT_EQ(levels[0], -1.0f);
    EXPECT_EQ(tarnel_channel_levels(opened.get(), levels.data(), 1), TARNEL_OK);
    ExpectLevel(levels[0], 1.0f);
    EXPECT_EQ(levels[1], -1.0f);  // past the count: untouched
}

}  // namespace
