// tarnel-render's choices of output, of sound and of time, each held against libtarnel asked for the
// same: mono, floats, the sounds, muted channels, a subsong, a start past the beginning, the loop written
// for samplers, and what --info lists.

#include <gtest/gtest.h>

#include <tarnel/tarnel.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"
#include "support/played_song.h"
#include "support/render_process.h"

namespace {

struct LibraryRender {
    std::vector<int16_t> samples;
    uint64_t loopStart = 0;
    uint64_t loopEnd = 0;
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
    tarnel_loop_frames(song, &render.loopStart, &render.loopEnd);
    std::vector<int16_t> block(2 * 4096);
    for (size_t got; (got = tarnel_render(song, block.data(), 4096)) > 0;)
        render.samples.insert(render.samples.end(), block.begin(), block.begin() + ptrdiff_t(got * settings.channels));
    tarnel_close(song);
    return render;
}

void NoChange(tarnel_settings&) {}

// Three patterns of 32 rows at speed 3, a looped square wave on the first row of each, the last jumping
// back to order 1: the first pass is an intro, the second the loop.
std::vector<uint8_t> IntroSongBytes() {
    ItSong song;
    song.speed = 3;
    ItSample square;
    square.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_LOOP;
    for (int i = 0; i < 64; ++i) square.data.push_back(uint8_t(i < 32 ? 60 : -60));
    square.loopEnd = 64;
    song.samples = {square};
    song.orders = {0, 1, 2, 255};
    song.patterns.resize(3);
    for (int p = 0; p < 3; ++p) {
        song.patterns[size_t(p)].rowCount = 32;
        song.patterns[size_t(p)].cells.push_back({0, 0, 60 + 4 * p, 1, -1, -1, -1});
    }
    song.patterns[2].cells.push_back({31, 1, -1, -1, -1, CMD_POSITION_JUMP, 1});
    return BuildItFile(song);
}

class RenderFormatsTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(folder.Path() / "song.it", song);
        WriteFileBytes(folder.Path() / "subsongs.it", SubsongsSongBytes());
    }

    // The WAV tarnel-render writes with the arguments, parsed chunk by chunk.
    WavContents Rendered(std::vector<std::string> arguments) {
        // The program runs inside the scratch folder, so the bare file names refer to it. A second
        // call in the same test writes out.wav again, which is harmless as the first was already
        // parsed into memory.
        arguments.insert(arguments.end(), {"-o", "out.wav"});
        const RenderRun run = RunRenderProgram(arguments, folder.Path());
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one.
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
    // One channel of 2 bytes.
    EXPECT_EQ(wav.blockAlign, 2);
    EXPECT_EQ(wav.samples, RenderWithTheLibrary(song, [](tarnel_settings& s) { s.channels = 1; }).samples);
}

// Format 3 with its "fact" chunk, every sample the 16-bit one / 32768.
TEST_F(RenderFormatsTest, FloatsAreThe16BitSamplesScaled) {
    const WavContents wav = Rendered({"--float", "song.it"});
    const std::vector<int16_t> expected = RenderWithTheLibrary(song, NoChange).samples;
    EXPECT_EQ(wav.formatTag, 3);
    EXPECT_EQ(wav.bitsPerSample, 32);
    // 16 bytes of format fields and the 2-byte size of an extension.
    EXPECT_EQ(wav.fmtSize, 18u);
    // The fact chunk counts frames, so the interleaved stereo values are halved.
    EXPECT_EQ(wav.factFrames, expected.size() / 2);
    ASSERT_EQ(wav.floats.size(), expected.size());
    // Exact equality is right here: dividing a 16-bit integer by a power of two loses nothing in a
    // float. -32768 becomes -1 and 16384 becomes 0.5.
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(wav.floats[i], expected[i] / 32768.0f) << "sample " << i;
}

TEST_F(RenderFormatsTest, MutedChannelsAreTheLibrarysMutes) {
    // Covers both spellings of an option's value, and that a repeated --mute adds a channel
    // instead of replacing the one before.
    const WavContents wav = Rendered({"--mute", "1", "--mute=0", "song.it"});
    const LibraryRender muted = RenderWithTheLibrary(song, NoChange, {0, 1});
    EXPECT_EQ(wav.samples, muted.samples);
    // If muting had no effect on this song, the comparison above would pass with the option
    // ignored.
    EXPECT_NE(wav.samples, RenderWithTheLibrary(song, NoChange).samples) << "the mutes must change something";
}

TEST_F(RenderFormatsTest, ASubsongIsTheLibrarysSubsong) {
    const WavContents wav = Rendered({"--subsong", "2", "subsongs.it"});
    // Subsongs count from 0, so 2 is the last of the three and 3 is the first number refused
    // below.
    const LibraryRender third = RenderWithTheLibrary(SubsongsSongBytes(), [](tarnel_settings& s) { s.subsong = 2; });
    EXPECT_EQ(wav.Frames(), 2u * 84672);
    EXPECT_EQ(wav.samples, third.samples);
    const RenderRun missing = RunRenderProgram({"--subsong", "3", "-o", "none.wav", "subsongs.it"}, folder.Path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("the song has no subsong 3"), std::string::npos) << missing.err;
}

// One row of the sound tests. The settings are a plain function pointer, so the lambdas given for
// it must not capture anything.
struct SoundCommandLine {
    const char* name;
    std::vector<std::string> arguments;
    void (*settings)(tarnel_settings&);  // what the library is given for them
};

// GoogleTest finds this by the argument's type, so it must stay in the type's namespace. Failures
// then show the row's name.
void PrintTo(const SoundCommandLine& row, std::ostream* out) { *out << row.name; }

class RenderSoundTest : public RenderFormatsTest, public testing::WithParamInterface<SoundCommandLine> {};

// Each sound option is the library's setting; the options after --sound change the sound it names.
TEST_P(RenderSoundTest, IsTheLibrarysSound) {
    // A copy, since the parameter is const and shared by the suite.
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.push_back("song.it");
    const WavContents wav = Rendered(arguments);
    const std::vector<int16_t> expected = RenderWithTheLibrary(song, GetParam().settings).samples;
    EXPECT_EQ(wav.samples, expected);
    EXPECT_NE(wav.samples, RenderWithTheLibrary(song, NoChange).samples) << "the sound must be heard";
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, RenderSoundTest,
    testing::Values(
        SoundCommandLine{"Best", {"--sound", "best"},
                         [](tarnel_settings& s) { tarnel_settings_sound(&s, TARNEL_SOUND_BEST); }},
        SoundCommandLine{"Cubic", {"--interpolation", "cubic"},
                         [](tarnel_settings& s) { s.interpolation = TARNEL_INTERPOLATION_CUBIC; }},
        SoundCommandLine{"LinearByTheIntegerMixer", {"--interpolation=linear"},
                         [](tarnel_settings& s) { s.interpolation = TARNEL_INTERPOLATION_LINEAR; }},
        SoundCommandLine{"RampAndSeparation", {"--ramp", "32", "--separation=0"},
                         [](tarnel_settings& s) { s.ramping = 32, s.stereo_separation = 0; }},
        SoundCommandLine{"SixteenBitSamples", {"--sample-bits", "16"},
                         [](tarnel_settings& s) { s.flags |= TARNEL_16BIT_SAMPLES; }},
        SoundCommandLine{"BestWithoutRampsAtEightBits", {"--ramp", "0", "--sample-bits=8", "--sound", "best"},
                         [](tarnel_settings& s) {
                             // The command line names --sound last, yet its other options must
                             // win. Here the sound is therefore set first and then changed;
                             // clearing the one bit leaves the other flags as the sound set them.
                             tarnel_settings_sound(&s, TARNEL_SOUND_BEST);
                             s.ramping = 0;
                             s.flags &= ~TARNEL_16BIT_SAMPLES;
                         }}),
    CaseName());

// In a sound other than the default the floats are the mix itself: the library's floats, of which the
// 16-bit samples are the rounding.
TEST_F(RenderFormatsTest, FloatsOfAnotherSoundAreTheMixAtFullPrecision) {
    const WavContents wav = Rendered({"--float", "--sound", "best", "song.it"});
    tarnel_settings settings;
    tarnel_settings_init(&settings);
    tarnel_settings_sound(&settings, TARNEL_SOUND_BEST);
    tarnel_song* opened = nullptr;
    ASSERT_EQ(tarnel_open_memory(song.data(), song.size(), &settings, &opened), TARNEL_OK);
    // One frame more than the WAV holds, so that a longer render by the library shows up as a
    // difference in size instead of being cut to match.
    std::vector<float> floats(wav.floats.size() + 2);
    // The call returns frames; doubled, they are the values to keep.
    floats.resize(2 * tarnel_render_float(opened, floats.data(), floats.size() / 2));
    tarnel_close(opened);
    EXPECT_EQ(wav.floats, floats);
    const std::vector<int16_t> sixteen = RenderWithTheLibrary(song, [](tarnel_settings& s) {
                                             tarnel_settings_sound(&s, TARNEL_SOUND_BEST);
                                         }).samples;
    ASSERT_EQ(sixteen.size(), floats.size());
    size_t unrounded = 0;
    for (size_t i = 0; i < floats.size(); ++i) {
        // Full scale does not fit 16 bits: 1.0 scales to 32768 and must be held at 32767 before
        // the conversion.
        const float scaled = std::clamp(floats[i] * 32768.0f, -32768.0f, 32767.0f);
        ASSERT_EQ(int16_t(std::lrint(scaled)), sixteen[i]) << "sample " << i;
        // Counts floats that lie between two 16-bit steps. With none, the program could have
        // written scaled 16-bit samples and still passed the checks above.
        unrounded += floats[i] != sixteen[i] / 32768.0f;
    }
    EXPECT_GT(unrounded, 0u) << "the floats keep what the 16-bit samples round";
}

// From 1.5 s on: the frames of the whole render from frame 66,150 on.
TEST_F(RenderFormatsTest, AStartGivesTheRestOfTheRender) {
    const WavContents wav = Rendered({"--start", "1.5", "song.it"});
    const std::vector<int16_t> whole = RenderWithTheLibrary(song, NoChange).samples;
    // Must come before the iterator below, which would otherwise point past the end. 1.5 s at
    // 44,100 frames a second is frame 66,150, or value 132,300 in stereo.
    ASSERT_GT(whole.size(), size_t(2 * 66150));
    EXPECT_EQ(wav.samples, std::vector<int16_t>(whole.begin() + 2 * 66150, whole.end()));
}

// The song's loop in the frames written; with a start past the loop's beginning the frames written do
// not hold it, and the WAV goes without.
TEST_F(RenderFormatsTest, TheLoopChunkHoldsTheSongsLoop) {
    const LibraryRender reference = RenderWithTheLibrary(song, NoChange);
    ASSERT_LT(reference.loopStart, reference.loopEnd);
    const WavContents wav = Rendered({"--loop-chunk", "--loops", "2", "song.it"});
    ASSERT_TRUE(wav.samplerLoop);
    EXPECT_EQ(wav.loopStart, reference.loopStart);
    EXPECT_EQ(wav.loopLast, reference.loopEnd - 1);
    // A song whose loop is its second pass: with one pass asked for, the render goes on through its end.
    const std::vector<uint8_t> intro = IntroSongBytes();
    WriteFileBytes(folder.Path() / "intro.it", intro);
    const LibraryRender introPass = RenderWithTheLibrary(intro, NoChange);
    ASSERT_EQ(introPass.loopStart, introPass.samples.size() / 2) << "the loop begins where the intro ends";
    const WavContents once = Rendered({"--loop-chunk", "intro.it"});
    ASSERT_TRUE(once.samplerLoop);
    EXPECT_EQ(once.loopStart, introPass.loopStart);
    EXPECT_EQ(once.loopLast, introPass.loopEnd - 1);
    EXPECT_EQ(once.samples, RenderWithTheLibrary(intro, [](tarnel_settings& s) { s.repeats = 1; }).samples);
    const WavContents late = Rendered({"--loop-chunk", "--loops", "2", "--start", "1", "song.it"});
    EXPECT_FALSE(late.samplerLoop);
}

// A start at or past the song's end is refused in one line that names the song's length, and nothing
// is written.
TEST_F(RenderFormatsTest, AStartPastTheEndIsRefused) {
    for (const char* start : {"10", "0:03.9"}) {
        const RenderRun run = RunRenderProgram({"--start", start, "song.it"}, folder.Path());
        EXPECT_EQ(run.exitCode, 2) << start;
        EXPECT_EQ(run.err.rfind("tarnel-render: --start 0:", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(" is at or past the song's end: the song lasts 0:03.8 (169,344 frames)\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"song.it", "subsongs.it"}));
}

// One WAV for each channel the song uses beside the mix, each the song with every other channel muted,
// as long as the mix; muted channels have none.
TEST_F(RenderFormatsTest, StemsAreTheSongWithEveryOtherChannelMuted) {
    const RenderRun run = RunRenderProgram({"--stems", "-o", "mix.wav", "song.it"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Entries(),
              (std::vector<std::string>{"mix.ch00.wav", "mix.ch01.wav", "mix.wav", "song.it", "subsongs.it"}));
    const WavContents mix = ParseWavChunks(ReadWholeFile(folder.Path() / "mix.wav"));
    std::vector<int> everyChannel;
    for (int channel = 0; channel < 64; ++channel) everyChannel.push_back(channel);
    for (int channel : {0, 1}) {
        const std::string name = "mix.ch0" + std::to_string(channel) + ".wav";
        const WavContents stem = ParseWavChunks(ReadWholeFile(folder.Path() / name));
        std::vector<int> others = everyChannel;
        others.erase(others.begin() + channel);
        EXPECT_EQ(stem.Frames(), mix.Frames()) << name;
        EXPECT_EQ(stem.samples, RenderWithTheLibrary(song, NoChange, others).samples) << name;
        EXPECT_GE(PeakLevel(stem.samples), 1000) << name << " is heard";
        EXPECT_NE(run.out.find("Rendered 0:03.8 (169,344 frames) to " + name + "\n"), std::string::npos) << run.out;
    }
    const RenderRun muted = RunRenderProgram({"--stems", "--mute", "1", "-o", "one.wav", "song.it"}, folder.Path());
    ASSERT_EQ(muted.exitCode, 0) << muted.err;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "one.ch00.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "one.ch01.wav"));
}

// In the mix itself, floats of a sound other than the default, the stems add up to the whole.
TEST_F(RenderFormatsTest, FloatStemsAddUpToTheMix) {
    const RenderRun run = RunRenderProgram({"--stems", "--float", "--sound", "best", "-o", "mix.wav", "song.it"},
                                           folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavContents mix = ParseWavChunks(ReadWholeFile(folder.Path() / "mix.wav"));
    std::vector<float> sum(mix.floats.size());
    for (const char* name : {"mix.ch00.wav", "mix.ch01.wav"}) {
        const WavContents stem = ParseWavChunks(ReadWholeFile(folder.Path() / name));
        ASSERT_EQ(stem.floats.size(), sum.size()) << name;
        for (size_t i = 0; i < sum.size(); ++i) sum[i] += stem.floats[i];
    }
    float worst = 0;
    for (size_t i = 0; i < sum.size(); ++i) worst = std::max(worst, std::abs(sum[i] - mix.floats[i]));
    EXPECT_LE(worst, 1e-6f);
    EXPECT_GT(mix.floats.size(), 0u);
}

// A file the player refuses, which the full format loads: one more line says so, and --info shows what
// it holds as the full format loads it.
TEST_F(RenderFormatsTest, ARefusedFileSaysThatTheFullFormatLoadsIt) {
    WriteFileBytes(folder.Path() / "compressed.it", CompressedPlayedSongBytes());
    const char* refusal = "Quovel Error: Stereo samples not supportede\n"
                          "tarnel-render: --full-format loads this module, with its stereo samples\n";
    const RenderRun render = RunRenderProgram({"compressed.it"}, folder.Path());
    EXPECT_EQ(render.exitCode, 1);
    EXPECT_EQ(render.err, refusal);
    const RenderRun info = RunRenderProgram({"--info", "compressed.it"}, folder.Path());
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_EQ(info.err, refusal);
    for (const char* line : {"Songname             : played song\n", "Subsongs             : 1\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << "in\n" << info.out;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"compressed.it", "song.it", "subsongs.it"}));
}

TEST_F(RenderFormatsTest, InfoListsWhatTheSongHoldsAndRendersNothing) {
    const RenderRun run = RunRenderProgram({"--info", "subsongs.it"}, folder.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The times are the frame counts at 44,100 a second, shown to a tenth: subsong 2's 169,344
    // frames are 3.84 s.
    for (const char* line : {"Songname             : test song\n", "Patterns             : 4\n",
                             "Channels             : 2\n", "Subsongs             : 3\n",
                             "Subsong 0            : 0:01.9, loops from 0:00.0 to 0:01.9\n",
                             "Subsong 2            : 0:03.8, loops from 0:00.0 to 0:03.8\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "in\n" << run.out;
    // Just the two songs SetUp wrote: --info must not leave an output file behind.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"song.it", "subsongs.it"}));
}

// The message's label stands as the others do, its further lines under its first.
TEST_F(RenderFormatsTest, InfoShowsTheMessageUnderOneLabel) {
    ItSong withMessage;
    const std::string message = "first line\rsecond line\r";
    withMessage.message.assign(message.begin(), message.end());
    withMessage.patterns.resize(1);
    WriteFileBytes(folder.Path() / "message.it", BuildItFile(withMessage));
    const RenderRun run = RunRenderProgram({"--info", "message.it"}, folder.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\nMessage              : first line\n                       second line\nTracker              : "),
              std::string::npos)
        << run.out;
}

}  // namespace
