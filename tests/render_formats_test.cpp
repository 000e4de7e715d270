// tarnel-render's choices of output and of time, each held against libtarnel asked for the same: mono,
// floats, muted channels, a subsong, a start past the beginning, the loop written for samplers, and what
// --info lists.

#include <gtest/gtest.h>

#include <tarnel/tarnel.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/played_song.h"
#include "support/render_process.h"

namespace {

struct LibraryRender {
    std::vector<int16_t> samples;
    uint64_t loopStart = 0;
    uint64_t passEnd = 0;
};

// The library's render of the whole song, with the settings changed by `adjust` and the mutes given.
template <typename Adjust>
LibraryRender RenderWithTheLibrary(const std::vector<uint8_t>& bytes, Adjust adjust, std::vector<int> mutes = {}) {
    tarnel_settings settings;
    tarnel_settings_init(&settings);
    adjust(settings);
    tarnel_song* song = nullptr;
    LibraryRender render;
    if (tarnel_open_memory(bytes.data(), bytes.size(), &settings, &song) != TARNEL_OK) return render;
    for (int channel : mutes) tarnel_mute_channel(song, channel, 1);
    tarnel_loop_frames(song, &render.loopStart, &render.passEnd);
    std::vector<int16_t> block(2 * 4096);
    for (size_t got; (got = tarnel_render(song, block.data(), 4096)) > 0;)
        render.samples.insert(render.samples.end(), block.begin(), block.begin() + ptrdiff_t(got * settings.channels));
    tarnel_close(song);
    return render;
}

void NoChange(tarnel_settings&) {}

class RenderFormatsTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(folder.Path() / "song.it", song);
        WriteFileBytes(folder.Path() / "subsongs.it", SubsongsSongBytes());
    }

    // The WAV tarnel-render writes with the arguments, parsed chunk by chunk.
    WavContents Rendered(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"-o", "out.wav"});
        const RenderRun run = RunRenderProgram(arguments, folder.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        WavContents wav = ParseWavChunks(ReadWholeFile(folder.Path() / "out.wav"));
        EXPECT_EQ(wav.problem, "");
        return wav;
    }

    ScratchFolder folder;
    const std::vector<uint8_t> song = PlayedSongBytes();
};

TEST_F(RenderFormatsTest, MonoIsTheLibrarysMono) {
    const WavContents wav = Rendered({"--mono", "song.it"});
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.blockAlign, 2);
    EXPECT_EQ(wav.samples, RenderWithTheLibrary(song, [](tarnel_settings& s) { s.channels = 1; }).samples);
}

// Format 3 with its "fact" chunk, every sample the 16-bit one / 32768.
TEST_F(RenderFormatsTest, FloatsAreThe16BitSamplesScaled) {
    const WavContents wav = Rendered({"--float", "song.it"});
    const std::vector<int16_t> expected = RenderWithTheLibrary(song, NoChange).samples;
    EXPECT_EQ(wav.formatTag, 3);
    EXPECT_EQ(wav.bitsPerSample, 32);
    EXPECT_EQ(wav.fmtSize, 18u);
    EXPECT_EQ(wav.factFrames, expected.size() / 2);
    ASSERT_EQ(wav.floats.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(wav.floats[i], expected[i] / 32768.0f) << "sample " << i;
}

TEST_F(RenderFormatsTest, MutedChannelsAreTheLibrarysMutes) {
    const WavContents wav = Rendered({"--mute", "1", "--mute=0", "song.it"});
    const LibraryRender muted = RenderWithTheLibrary(song, NoChange, {0, 1});
    EXPECT_EQ(wav.samples, muted.samples);
    EXPECT_NE(wav.samples, RenderWithTheLibrary(song, NoChange).samples) << "the mutes must change something";
}

TEST_F(RenderFormatsTest, ASubsongIsTheLibrarysSubsong) {
    const WavContents wav = Rendered({"--subsong", "2", "subsongs.it"});
    const LibraryRender third = RenderWithTheLibrary(SubsongsSongBytes(), [](tarnel_settings& s) { s.subsong = 2; });
    EXPECT_EQ(wav.Frames(), 2u * 84672);
    EXPECT_EQ(wav.samples, third.samples);
    const RenderRun missing = RunRenderProgram({"--subsong", "3", "-o", "none.wav", "subsongs.it"}, folder.Path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("the song has no subsong 3"), std::string::npos) << missing.err;
}

// From 1.5 s on: the frames of the whole render from frame 66,150 on.
TEST_F(RenderFormatsTest, AStartGivesTheRestOfTheRender) {
    const WavContents wav = Rendered({"--start", "1.5", "song.it"});
    const std::vector<int16_t> whole = RenderWithTheLibrary(song, NoChange).samples;
    ASSERT_GT(whole.size(), size_t(2 * 66150));
    EXPECT_EQ(wav.samples, std::vector<int16_t>(whole.begin() + 2 * 66150, whole.end()));
}

// The loop of the first pass over two passes written; with a start past the loop's beginning the frames
// written do not hold it, and the WAV goes without.
TEST_F(RenderFormatsTest, TheLoopChunkHoldsTheFirstPassesLoop) {
    const LibraryRender reference = RenderWithTheLibrary(song, NoChange);
    ASSERT_LT(reference.loopStart, reference.passEnd);
    const WavContents wav = Rendered({"--loop-chunk", "--loops", "2", "song.it"});
    ASSERT_TRUE(wav.samplerLoop);
    EXPECT_EQ(wav.loopStart, reference.loopStart);
    EXPECT_EQ(wav.loopLast, reference.passEnd - 1);
    const WavContents late = Rendered({"--loop-chunk", "--start", "9", "song.it"});
    EXPECT_FALSE(late.samplerLoop);
}

TEST_F(RenderFormatsTest, InfoListsWhatTheSongHoldsAndRendersNothing) {
    const RenderRun run = RunRenderProgram({"--info", "subsongs.it"}, folder.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* line : {"Songname             : test song\n", "Patterns             : 4\n",
                             "Channels             : 2\n", "Subsongs             : 3\n",
                             "Subsong 0            : 0:01.9, loops from 0:00.0 to 0:01.9\n",
                             "Subsong 2            : 0:03.8, loops from 0:00.0 to 0:03.8\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "in\n" << run.out;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"song.it", "subsongs.it"}));
}

}  // namespace
