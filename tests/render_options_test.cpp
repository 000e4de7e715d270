// The command line of tarnel-render: refused options, help and version, and where the WAV goes by default.

#include <gtest/gtest.h>

#include <tarnel/tarnel.h>

#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"
#include "support/played_song.h"
#include "support/render_process.h"
#include "tools/render/render_options.h"

namespace {

// A one-pattern song; the tests here cap the render far below its length.
void WriteShortSong(const std::filesystem::path& path) {
    ItSong song;
    // The one pattern and every other field of the song keep the defaults of ItSong, so the tests
    // using this song depend on its being loadable and on its length, not on how it sounds.
    song.patterns.resize(1);
    WriteFileBytes(path, BuildItFile(song));
}

// One row of the table below. The rows are filled by position in braces, so a field added or moved
// here changes the meaning of every row.
struct RefusedCommandLine {
    const char* name;
    std::vector<std::string> arguments;
    // Searched for as a substring, so a row can give just the piece that matters to it: "('5s')"
    // checks that the refused value is quoted back.
    const char* reason;  // part of the error line
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failure would show the raw bytes of the row.
void PrintTo(const RefusedCommandLine& row, std::ostream* out) {
    *out << row.name;
}

class RefusedOptionsTest : public testing::TestWithParam<RefusedCommandLine> {};

TEST_P(RefusedOptionsTest, PrintsUsageAndFailsWithoutWriting) {
    ScratchFolder folder;
    // A loadable module is in place for every row, so the command line is the only thing left to
    // refuse. The "other.it" of the TwoModules row is never written: that row expects a complaint
    // about the count, not about a missing file.
    WriteShortSong(folder.Path() / "song.it");
    const RenderRun run = RunRenderProgram(GetParam().arguments, folder.Path());
    // A refused command line exits with 2, while a module that cannot be loaded exits with 1.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
    // After a refusal the usage text belongs on standard error; when it is asked for with --help
    // it goes to standard output.
    EXPECT_NE(run.err.find("Usage: tarnel-render [options] <module.it>"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // Most rows name no output, so a run that overlooked the bad option would leave a song.wav
    // here and fail this comparison.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"song.it"});
}

// Several rows sit one step outside a limit, such as 21601 seconds against 21600, channel 64
// against 63 and a ramp of 4097 against 4096, so moving a limit means changing its row. Values
// come both as "--seconds 0" and as "--seconds=-3", which puts both spellings through the same
// checks. GoogleTest requires the test names to be unique within the suite and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, RefusedOptionsTest,
    testing::Values(
        RefusedCommandLine{"NoArguments", {}, "no module given"},
        RefusedCommandLine{"UnknownOption", {"--bogus", "song.it"}, "unknown option '--bogus'"},
        RefusedCommandLine{"OutputWithoutValue", {"song.it", "-o"}, "option '-o' needs a value"},
        RefusedCommandLine{"EmptyOutputName", {"-o", "", "song.it"}, "empty output file name"},
        RefusedCommandLine{"TwoModules", {"song.it", "other.it"}, "more than one module given ('other.it')"},
        RefusedCommandLine{"SecondsZero", {"--seconds", "0", "song.it"}, "--seconds takes"},
        RefusedCommandLine{"SecondsNegative", {"--seconds=-3", "song.it"}, "--seconds takes"},
        RefusedCommandLine{"SecondsNotANumber", {"--seconds", "5s", "song.it"}, "('5s')"},
        RefusedCommandLine{"SecondsPastWavLimit", {"--seconds", "21601", "song.it"}, "at most 21600"},
        RefusedCommandLine{"SecondsInfinite", {"--seconds", "inf", "song.it"}, "--seconds takes"},
        RefusedCommandLine{"LoopsZero", {"--loops", "0", "song.it"}, "--loops takes"},
        RefusedCommandLine{"LoopsFraction", {"--loops=1.5", "song.it"}, "('1.5')"},
        RefusedCommandLine{"LoopsSigned", {"--loops", "+2", "song.it"}, "--loops takes"},
        RefusedCommandLine{"LoopsTooMany", {"--loops", "10001", "song.it"}, "--loops takes"},
        RefusedCommandLine{"MuteChannel64", {"--mute", "64", "song.it"}, "--mute takes a pattern channel from 0 to 63"},
        RefusedCommandLine{"MuteNegative", {"--mute=-1", "song.it"}, "--mute takes"},
        RefusedCommandLine{"MuteWithoutValue", {"song.it", "--mute"}, "option '--mute' needs a value"},
        RefusedCommandLine{"SubsongPastTheList", {"--subsong", "256", "song.it"}, "--subsong takes"},
        RefusedCommandLine{"StartNegative", {"--start=-1", "song.it"}, "--start takes"},
        RefusedCommandLine{"StartNotANumber", {"--start", "1:30", "song.it"}, "('1:30')"},
        RefusedCommandLine{"LoopChunkOfFloats", {"--loop-chunk", "--float", "song.it"}, "--loop-chunk goes with"},
        RefusedCommandLine{"SoundOfNoName", {"--sound", "loud", "song.it"}, "--sound takes default or best ('loud')"},
        RefusedCommandLine{"InterpolationOfNoName", {"--interpolation=bicubic", "song.it"},
                           "--interpolation takes none, linear, cubic or sinc"},
        RefusedCommandLine{"RampTooLong", {"--ramp", "4097", "song.it"}, "--ramp takes a number of frames from 0 to 4096"},
        RefusedCommandLine{"SeparationTooWide", {"--separation", "201", "song.it"}, "--separation takes a percentage"},
        RefusedCommandLine{"SampleBitsOfTwelve", {"--sample-bits", "12", "song.it"}, "--sample-bits takes 8 or 16"},
        RefusedCommandLine{"StereoSamplesWithoutTheFullFormat", {"--stereo-samples", "song.it"},
                           "--stereo-samples goes with --full-format"}),
    CaseName());

TEST(RenderOptionsTest, HelpAndVersionPrintAndWriteNothing) {
    ScratchFolder folder;
    WriteShortSong(folder.Path() / "song.it");
    // A valid module follows the option, so this also shows that help wins over rendering.
    for (const char* help : {"-h", "--help"}) {
        const RenderRun run = RunRenderProgram({help, "song.it"}, folder.Path());
        EXPECT_EQ(run.exitCode, 0) << help;
        // rfind with position 0 matches only at the very start, so any line printed ahead of the
        // usage fails the check.
        EXPECT_EQ(run.out.rfind("Usage: tarnel-render [options] <module.it>\n", 0), 0u) << run.out;
        // The list is kept by hand: an option missing from it can drop out of the help text
        // unnoticed.
        for (const char* option : {"-o FILE", "--seconds N", "--loops N", "--full-format", "--mono", "--float",
                                   "--mute N", "--subsong N", "--start TIME", "--loop-chunk", "--info", "--version"})
            EXPECT_NE(run.out.find(option), std::string::npos) << option;
        // The limits the options take, and the variables of the environment.
        for (const std::string& named :
             {"at most " + std::to_string(int(kMaxCapSeconds)), "from 1 to " + std::to_string(kMaxLoops),
              std::string("TARNEL_AUDIO_DEVICE"), std::string("TARNEL_FULL_FORMAT=1"), std::string("TARNEL_MODULES")})
            EXPECT_NE(run.out.find(named), std::string::npos) << named;
    }
    // The project's version, which the library reports too.
    const RenderRun version = RunRenderProgram({"--version"}, folder.Path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("tarnel-render ") + tarnel_version() + "\n");
    // The folder is shared by both help runs and the version run, so one look at the end covers
    // all three.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"song.it"});
}

TEST(RenderOptionsTest, DefaultOutputIsTheModuleNameWithWavInTheCurrentFolder) {
    ScratchFolder folder;
    // The module and the working directory get separate folders, since with a single one a WAV
    // written beside the module could not be told from one written in the current folder.
    std::filesystem::create_directory(folder.Path() / "music");
    std::filesystem::create_directory(folder.Path() / "work");
    WriteShortSong(folder.Path() / "music" / "My Song.it");
    const RenderRun run = RunRenderProgram({"--seconds", "0.1", "../music/My Song.it"}, folder.Path() / "work");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "work" / "My Song.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "music" / "My Song.wav"));
    // At 44100 frames a second, 0.1 seconds is 4,410 frames. The report gives the default name
    // without any folder.
    EXPECT_NE(run.out.find("Rendered 0:00.1 (4,410 frames) to My Song.wav\n"), std::string::npos) << run.out;
}

TEST(RenderOptionsTest, OutputOptionNamesTheFileAndTheLastOneCounts) {
    ScratchFolder folder;
    // The module has no extension, so it is recognised by its place on the command line alone.
    WriteShortSong(folder.Path() / "song");
    // The short and the long spelling of the output option are mixed to show that they set the
    // same value. The "--" ends the options, and what follows it is the module.
    const RenderRun run =
        RunRenderProgram({"-o", "first.wav", "--output=chosen.wav", "--seconds=0.5", "--", "song"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The exact list rules out first.wav as well as a default song.wav. The order of the names
    // counts in this comparison.
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"chosen.wav", "song"}));
    // Half a second at 44100 frames a second.
    EXPECT_EQ(ParseWav(ReadWholeFile(folder.Path() / "chosen.wav")).Frames(), 22050u);
}

// --full-format loads a song whose sample is stored compressed in stereo, and it sounds exactly as the
// same song stored plainly; without it the song is refused as before.
TEST(RenderOptionsTest, FullFormatLoadsCompressedStereoSamples) {
    ScratchFolder folder;
    WriteFileBytes(folder.Path() / "plain.it", PlayedSongBytes());
    WriteFileBytes(folder.Path() / "compressed.it", CompressedPlayedSongBytes());
    const RenderRun refused = RunRenderProgram({"--seconds", "2", "compressed.it"}, folder.Path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Quovel Error: Stereo samples not supportede\n"), std::string::npos) << refused.err;

    // The reference is rendered without --full-format, so the comparison at the end covers the
    // option as well as the way the sample is stored.
    const RenderRun plain = RunRenderProgram({"--seconds", "2", "-o", "plain.wav", "plain.it"}, folder.Path());
    const RenderRun full =
        RunRenderProgram({"--seconds", "2", "--full-format", "-o", "full.wav", "compressed.it"}, folder.Path());
    // Both exit codes are asserted before any WAV is read, so a failed render is reported with its
    // own error text instead of as a difference between files.
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(full.exitCode, 0) << full.err;
    const std::string plainWav = ReadWholeFile(folder.Path() / "plain.wav");
    // Two silent renders would also be equal, so the match below proves something only once this
    // one is known to be loud enough.
    EXPECT_GE(PeakLevel(ParseWav(plainWav).samples), 1000) << "the song is heard";
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files on a mismatch.
    // The headers are compared along with the frames.
    EXPECT_TRUE(ReadWholeFile(folder.Path() / "full.wav") == plainWav);
}

}  // namespace
