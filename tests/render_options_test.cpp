// The command line of tarnel-render: refused options, help and version, and where the WAV goes by default.

#include <gtest/gtest.h>

#include <tarnel/tarnel.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>

#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"
#include "support/played_song.h"
#include "support/render_process.h"
#include "tools/options/command_line.h"
#include "tools/render/render_options.h"

namespace {

// A one-pattern song; the tests here cap the render far below its length.
void WriteShortSong(const std::filesystem::path& path) {
    // Everything but the number of patterns keeps the defaults of ItSong, so a test that reads the
    // WAV should rely on its length and not on any sound in it.
    ItSong song;
    song.patterns.resize(1);
    WriteFileBytes(path, BuildItFile(song));
}

// getline drops the line end, so the sizes measured from these lines leave it out. Blank lines
// inside the text stay as empty strings, while a final line end adds no empty line after it.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The text with every run of spaces and line ends as one space, as a wrapped help reads.
std::string Flowing(const std::string& text) {
    std::string flowing;
    for (char c : text) {
        if (c == '\n') c = ' ';
        // A space is dropped only when the last character kept is a space too: "a \n  b" becomes
        // "a b". The check for empty comes before back(), which must not be called on an empty
        // string. Spaces at the start of the text shrink to one but do not vanish.
        if (c != ' ' || flowing.empty() || flowing.back() != ' ') flowing += c;
    }
    return flowing;
}

// One command line that must be refused. The arguments leave out the program's own name, and the
// reason is searched for as a part of the error output, so a row may give just the piece it is
// about, such as the quoted value.
struct RefusedCommandLine {
    const char* name;
    std::vector<std::string> arguments;
    const char* reason;  // part of the error line
};

// GoogleTest finds this overload by the type of the row and prints the name in place of the raw
// bytes of the struct.
void PrintTo(const RefusedCommandLine& row, std::ostream* out) {
    *out << row.name;
}

class RefusedOptionsTest : public testing::TestWithParam<RefusedCommandLine> {};

// A real song.it lies in the folder, so a row that names it cannot fail merely because the module
// is missing. Exit code 2 stands for a refused command line, apart from the 1 of a song that does
// not load. The usage has to go to the error output, with nothing on the standard output, and the
// folder must hold the same single file afterwards.
TEST_P(RefusedOptionsTest, PrintsUsageAndFailsWithoutWriting) {
    ScratchFolder folder;
    WriteShortSong(folder.Path() / "song.it");
    const RenderRun run = RunRenderProgram(GetParam().arguments, folder.Path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: tarnel-render [options] <module.it>"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"song.it"});
}

// Many numbers stand just outside a range: 10001 for loops up to 10000, 21601 for seconds up to
// 21600, 64 for channels up to 63. When a range changes, its row here must move with it, as must
// the text of the reason.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, RefusedOptionsTest,
    testing::Values(
        RefusedCommandLine{"NoArguments", {}, "no module given"},
        RefusedCommandLine{"UnknownOption", {"--bogus", "song.it"}, "unknown option '--bogus'"},
        RefusedCommandLine{"OutputWithoutValue", {"song.it", "-o"}, "option '-o' needs a value"},
        RefusedCommandLine{"EmptyOutputName", {"-o", "", "song.it"}, "option '-o' needs a value"},
        RefusedCommandLine{"TwoModules", {"song.it", "other.it"}, "more than one module given ('other.it')"},
        RefusedCommandLine{"ASwitchGivenAValue", {"--mono=yes", "song.it"}, "option '--mono' takes no value"},
        RefusedCommandLine{"SecondsZero", {"--seconds", "0", "song.it"},
                           "--seconds takes a time above 0 and at most 21600 seconds, as 90, 1:30 or 1:02:03 ('0')"},
        RefusedCommandLine{"SecondsNegative", {"--seconds=-3", "song.it"}, "--seconds takes"},
        RefusedCommandLine{"SecondsNotANumber", {"--seconds", "5s", "song.it"}, "('5s')"},
        RefusedCommandLine{"SecondsPastTheLongest", {"--seconds", "21601", "song.it"}, "at most 21600 seconds"},
        RefusedCommandLine{"SecondsInfinite", {"--seconds", "inf", "song.it"}, "--seconds takes"},
        RefusedCommandLine{"LoopsZero", {"--loops", "0", "song.it"}, "--loops takes a whole number from 1 to 10000 ('0')"},
        RefusedCommandLine{"LoopsFraction", {"--loops=1.5", "song.it"}, "('1.5')"},
        RefusedCommandLine{"LoopsSigned", {"--loops", "+2", "song.it"}, "--loops takes"},
        RefusedCommandLine{"LoopsTooMany", {"--loops", "10001", "song.it"}, "--loops takes"},
        RefusedCommandLine{"LoopsBeyondAnyNumber", {"--loops", "99999999999999999999", "song.it"}, "--loops takes"},
        RefusedCommandLine{"MuteChannel64", {"--mute", "64", "song.it"}, "--mute takes a whole number from 0 to 63"},
        RefusedCommandLine{"MuteNegative", {"--mute=-1", "song.it"}, "--mute takes"},
        RefusedCommandLine{"MuteWithoutValue", {"song.it", "--mute"}, "option '--mute' needs a value"},
        RefusedCommandLine{"SubsongPastTheList", {"--subsong", "256", "song.it"},
                           "--subsong takes a whole number from 0 to 255"},
        RefusedCommandLine{"RateTooLow", {"--rate", "7999", "song.it"}, "--rate takes a whole number from 8000 to 65535"},
        RefusedCommandLine{"StartNegative", {"--start=-1", "song.it"}, "--start takes a time from 0 to 21600 seconds"},
        RefusedCommandLine{"StartInHexadecimal", {"--start", "0x10", "song.it"}, "('0x10')"},
        RefusedCommandLine{"LoopChunkOfFloats", {"--loop-chunk", "--float", "song.it"},
                           "--loop-chunk does not go with --float"},
        RefusedCommandLine{"SoundOfNoName", {"--sound", "loud", "song.it"}, "--sound takes default or best ('loud')"},
        RefusedCommandLine{"InterpolationOfNoName", {"--interpolation=bicubic", "song.it"},
                           "--interpolation takes none, linear, cubic or sinc ('bicubic')"},
        RefusedCommandLine{"RampTooLong", {"--ramp", "4097", "song.it"}, "--ramp takes a whole number from 0 to 4096"},
        RefusedCommandLine{"SeparationTooWide", {"--separation", "201", "song.it"}, "--separation takes"},
        RefusedCommandLine{"SampleBitsOfTwelve", {"--sample-bits", "12", "song.it"}, "--sample-bits takes 8 or 16"},
        RefusedCommandLine{"StereoSamplesWithoutTheFullFormat", {"--stereo-samples", "song.it"},
                           "--stereo-samples goes with --full-format"}),
    CaseName());

// The parsed options of a command line ending with a module.
ParsedOptions Parsed(std::vector<std::string> arguments) {
    // The parser gets what main would get, so the program name has to stand at index 0, ahead of
    // the options.
    arguments.insert(arguments.begin(), "tarnel-render");
    arguments.push_back("song.it");
    // The pointers are taken only after both insertions, since growing the vector may move its
    // strings and leave earlier pointers dangling. They stay valid until this function returns and
    // arguments is destroyed.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    return ParseRenderOptions(int(argv.size()), argv.data());
}

// Refusal is marked by a negative number and not by 0, because 0 is itself a time that --start
// accepts.
struct TimeText {
    const char* name;
    const char* text;
    double seconds;  // < 0: refused
};

void PrintTo(const TimeText& row, std::ostream* out) { *out << row.name; }

class TimeTextTest : public testing::TestWithParam<TimeText> {};

// A time is seconds or a form that --info writes; nothing else that strtod would read.
TEST_P(TimeTextTest, IsReadAsItsSecondsOrRefused) {
    // --start is used here because it takes 0, which --seconds refuses.
    const ParsedOptions parsed = Parsed({"--start", GetParam().text});
    if (GetParam().seconds < 0) {
        EXPECT_NE(parsed.error.find("--start takes a time"), std::string::npos) << parsed.error;
        return;
    }
    EXPECT_EQ(parsed.error, "");
    // Exact comparison works because the fractions in the rows, such as 62.5 and 3723.25, have
    // exact binary values.
    EXPECT_EQ(parsed.options.startSeconds, GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TimeTextTest,
    testing::Values(TimeText{"seconds", "90", 90}, TimeText{"aFraction", "2.5", 2.5}, TimeText{"zero", "0", 0},
                    TimeText{"minutesAndSeconds", "1:30", 90}, TimeText{"asInfoWritesIt", "1:02.5", 62.5},
                    TimeText{"hoursMinutesAndSeconds", "1:02:03", 3723},
                    TimeText{"hoursWithAFraction", "1:02:03.25", 3723.25},
                    TimeText{"theLongestInMinutes", "360:00.0", 21600},
                    TimeText{"hexadecimal", "0x10", -1}, TimeText{"anExponent", "1e2", -1},
                    TimeText{"aSign", "+5", -1}, TimeText{"aSpace", " 5", -1}, TimeText{"infinity", "inf", -1},
                    TimeText{"notANumber", "nan", -1}, TimeText{"aPointWithoutDigitsAfter", "5.", -1},
                    TimeText{"aPointWithoutDigitsBefore", ".5", -1}, TimeText{"aCommaForAPoint", "1,5", -1},
                    TimeText{"oneDigitOfSeconds", "1:5", -1}, TimeText{"sixtySeconds", "1:60", -1},
                    TimeText{"sixtyMinutes", "1:60:00", -1}, TimeText{"fourParts", "1:02:03:04", -1},
                    TimeText{"anEmptyPart", "1::03", -1}, TimeText{"pastTheLongest", "6:00:01", -1}),
    CaseName());

using SettingInfo = struct tarnel_setting_info;

// struct_size is set before the call to tell the library how large the caller's struct is. A
// failed call is reported but does not stop the test here, and the caller then gets whatever info
// holds.
SettingInfo LibrarySetting(int index) {
    SettingInfo info{};
    info.struct_size = sizeof info;
    EXPECT_EQ(tarnel_setting_info(index, &info), TARNEL_OK);
    return info;
}

// Flags share one word, so a flag is read through its mask and comes back as 0 or 1. Any other
// setting is read as an int at the byte offset that the library's table gives, copied with memcpy
// so that neither alignment nor aliasing rules are broken.
int FieldOf(const tarnel_settings& settings, const SettingInfo& info) {
    if (info.kind == TARNEL_SETTING_FLAG) return (settings.flags & info.flag) != 0;
    int value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(&settings) + info.offset, sizeof value);
    return value;
}

// Every setting of the library is an option, read, checked and helped as the library's table says: its
// highest value is taken into its field and one past it refused, every name of a choice taken, a switch
// changes it, and the help shows the range and the default.
TEST(RenderOptionsTest, EveryLibrarySettingIsAnOptionWithTheLibrarysRange) {
    const OptionTable& table = RenderOptionTable();
    ASSERT_EQ(table.fault, "");
    // The help is wrapped to a width, so a range such as "(1 to 10000, default 1)" may be split
    // over two lines; it can be searched for only once the text is flowing.
    const std::string help = Flowing(HelpText(table, "tarnel-render"));
    for (int index = 0; index < tarnel_setting_count(); ++index) {
        const SettingInfo info = LibrarySetting(index);
        const auto spec = std::find_if(table.options.begin(), table.options.end(),
                                       [&](const OptionSpec& option) { return option.setting == index; });
        // This has to be an ASSERT, as spec is dereferenced right after and must not be the end
        // iterator.
        ASSERT_NE(spec, table.options.end()) << info.name << " is no option";
        const std::string& name = spec->Name();
        // Stereo samples are kept only from the full format.
        std::vector<std::string> arguments;
        if (info.flag == TARNEL_STEREO_SAMPLES) arguments.push_back("--full-format");
        // settingOffset is what the option's number has over the field's value. With an offset of
        // 1, an option from 1 to 10 would fill the field with 0 to 9, and a library default of 0
        // would show in the help as 1. The option's range may be narrower than the library's but
        // must not reach outside it.
        if (spec->kind == OptionKind::Count) {
            arguments.insert(arguments.end(), {name, std::to_string(spec->high)});
            const ParsedOptions taken = Parsed(arguments);
            EXPECT_EQ(taken.error, "") << name;
            EXPECT_EQ(FieldOf(taken.options.settings, info), spec->high - spec->settingOffset) << name;
            EXPECT_NE(Parsed({name, std::to_string(spec->high + 1)}).error, "") << name;
            EXPECT_GE(spec->low - spec->settingOffset, info.minimum) << name;
            EXPECT_LE(spec->high - spec->settingOffset, info.maximum) << name;
            EXPECT_NE(help.find("(" + std::to_string(spec->low) + " to " + std::to_string(spec->high) + ", default " +
                                std::to_string(info.default_value + spec->settingOffset) + ")"),
                      std::string::npos)
                << name;
        } else if (spec->kind == OptionKind::Choice) {
            // The names stand in the order of the library's values, the first one for firstChoice,
            // so the name at index v must set firstChoice + v. The count check below then catches
            // a value added to the library without a name here: a range from 0 to 3 needs four
            // names.
            for (size_t v = 0; v < spec->choices.size(); ++v) {
                const ParsedOptions taken = Parsed({name, spec->choices[v]});
                EXPECT_EQ(taken.error, "") << name << " " << spec->choices[v];
                EXPECT_EQ(FieldOf(taken.options.settings, info), spec->firstChoice + int(v)) << name;
            }
            EXPECT_EQ(spec->choices.size(), size_t(info.maximum - info.minimum + 1)) << name;
            EXPECT_NE(Parsed({name, "none of them"}).error, "") << name;
        } else {
            // A switch may set its field to 0 as well as to 1, so it is compared with switchValue
            // and not with true. If that value were the default, giving the switch would have no
            // effect.
            arguments.push_back(name);
            const ParsedOptions taken = Parsed(arguments);
            EXPECT_EQ(taken.error, "") << name;
            EXPECT_EQ(FieldOf(taken.options.settings, info), spec->switchValue) << name;
            EXPECT_NE(spec->switchValue, info.default_value) << name << " changes nothing";
        }
    }
}

// The sound is a preset for several settings, while --ramp sets one of them. Both orders must give
// the same result: the 8 has to survive a --sound that comes after it, and the sinc interpolation
// shows that the preset was applied at all.
TEST(RenderOptionsTest, TheSoundComesFirstWhereverItStands) {
    for (const ParsedOptions& parsed : {Parsed({"--ramp", "8", "--sound", "best"}), Parsed({"--sound=best", "--ramp=8"})}) {
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.settings.ramping, 8);
        EXPECT_EQ(parsed.options.settings.interpolation, TARNEL_INTERPOLATION_SINC);
    }
}

TEST(RenderOptionsTest, HelpAndVersionPrintAndWriteNothing) {
    ScratchFolder folder;
    WriteShortSong(folder.Path() / "song.it");
    for (const char* help : {"-h", "--help"}) {
        // A module is given beside the help option, so a program that went on to render would
        // leave a WAV for the folder check at the end to find.
        const RenderRun run = RunRenderProgram({help, "song.it"}, folder.Path());
        EXPECT_EQ(run.exitCode, 0) << help;
        EXPECT_EQ(run.out, HelpText(RenderOptionTable(), "tarnel-render"));
        // rfind with position 0 can match only at the very start, so this checks how the text
        // begins.
        EXPECT_EQ(run.out.rfind("Usage: tarnel-render [options] <module.it>\n\n", 0), 0u) << run.out;
        for (const char* named : {" -o, --output FILE ", " --seconds TIME ", "(above 0, at most 21600 seconds)",
                                  " --loops N ", "(1 to 10000, default 1)", " --interpolation none|linear|cubic|sinc ",
                                  "TARNEL_AUDIO_DEVICE", "TARNEL_FULL_FORMAT=1", "TARNEL_MODULES"})
            EXPECT_NE(Flowing(run.out).find(named), std::string::npos) << named;
        // The widths are measured on the text as printed, not on the flowing one, whose line ends
        // are gone.
        for (const std::string& line : SplitLines(run.out)) EXPECT_LE(line.size(), kHelpWidth) << line;
    }
    // The program's version and the library's.
    const RenderRun version = RunRenderProgram({"--version"}, folder.Path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("tarnel-render ") + tarnel_version() + ", libtarnel " + tarnel_version() + "\n");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"song.it"});
}

TEST(RenderOptionsTest, DefaultOutputIsTheModuleNameWithWavInTheCurrentFolder) {
    ScratchFolder folder;
    // The module and the working folder are siblings, so a WAV written beside the module can be
    // told from one written where the program runs.
    std::filesystem::create_directory(folder.Path() / "music");
    std::filesystem::create_directory(folder.Path() / "work");
    WriteShortSong(folder.Path() / "music" / "My Song.it");
    const RenderRun run = RunRenderProgram({"--seconds", "0.1", "../music/My Song.it"}, folder.Path() / "work");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "work" / "My Song.wav"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "music" / "My Song.wav"));
    // 0.1 seconds at 44100 frames a second are 4410 frames.
    EXPECT_NE(run.out.find("Rendered 0:00.1 (4,410 frames) to My Song.wav\n"), std::string::npos) << run.out;
}

TEST(RenderOptionsTest, OutputOptionNamesTheFileAndTheLastOneCounts) {
    ScratchFolder folder;
    // The module has no extension and follows "--", after which arguments are no longer read as
    // options. The output is named once in the short form and once in the long one; the folder's
    // entries show that first.wav was not even created.
    WriteShortSong(folder.Path() / "song");
    const RenderRun run =
        RunRenderProgram({"-o", "first.wav", "--output=chosen.wav", "--seconds=0.5", "--", "song"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"chosen.wav", "song"}));
    // Half a second at 44100 frames a second is 22050 frames.
    EXPECT_EQ(ParseWav(ReadWholeFile(folder.Path() / "chosen.wav")).Frames(), 22050u);
}

// --full-format loads a song whose sample is stored compressed in stereo, and it sounds exactly as the
// same song stored plainly; without it the song is refused as before.
TEST(RenderOptionsTest, FullFormatLoadsCompressedStereoSamples) {
    ScratchFolder folder;
    WriteFileBytes(folder.Path() / "plain.it", PlayedSongBytes());
    WriteFileBytes(folder.Path() / "compressed.it", CompressedPlayedSongBytes());
    // The same file is first tried without the option, so that the later success can be put down
    // to --full-format alone. The exit code is 1, since the command line is valid and it is the
    // song that is refused.
    const RenderRun refused = RunRenderProgram({"--seconds", "2", "compressed.it"}, folder.Path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Quovel Error: Stereo samples not supportede\n"), std::string::npos) << refused.err;

    const RenderRun plain = RunRenderProgram({"--seconds", "2", "-o", "plain.wav", "plain.it"}, folder.Path());
    const RenderRun full =
        RunRenderProgram({"--seconds", "2", "--full-format", "-o", "full.wav", "compressed.it"}, folder.Path());
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(full.exitCode, 0) << full.err;
    const std::string plainWav = ReadWholeFile(folder.Path() / "plain.wav");
    // Two silent files would be equal too, so the comparison means something only if the plain
    // song can be heard.
    EXPECT_GE(PeakLevel(ParseWav(plainWav).samples), 1000) << "the song is heard";
    // The whole files are compared, headers included. Comparing inside EXPECT_TRUE keeps a
    // mismatch from printing both binary files into the test log.
    EXPECT_TRUE(ReadWholeFile(folder.Path() / "full.wav") == plainWav);
}

}  // namespace
