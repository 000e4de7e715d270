// tarnel-play without a terminal: a line as each file starts, one line for each file that cannot be
// played, the exit statuses, the refused command lines, and Ctrl-C. Sound goes to ALSA's null PCM, which
// takes it as fast as it comes.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/file_bytes.h"
#include "support/played_song.h"
#include "support/player_process.h"
#include "support/render_process.h"

namespace {

using namespace std::chrono_literals;

const std::vector<std::pair<std::string, std::string>> kNullDevice = {{"TARNEL_AUDIO_DEVICE", "null"}};
// A limit on each wait for the program, so that one that hangs fails its test instead of stopping
// the run.
constexpr auto kBound = 60s;

std::string PlayProgram() { return std::string(TARNEL_BINARY_DIR) + "/tools/tarnel-play"; }

// Each test gets a new fixture, and with it a scratch folder of its own, so the same file names
// can be used again from test to test.
class PlayProgramTest : public testing::Test {
protected:
    // The name may contain folders, as "songs/inner/d.it", and they are made on the way. The
    // returned path serves both as an argument and in the expected output. EXPECT is used because
    // ASSERT can't stand in a function that returns a value.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path path = folder.Path() / name;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path.string();
    }

    PlayerRun Play(const std::vector<std::string>& arguments,
                   const std::vector<std::pair<std::string, std::string>>& environment = kNullDevice) {
        PlayerProcess player(arguments, environment, PlayerProcess::Console::Pipe, PlayProgram());
        return player.Finish(kBound);
    }

    ScratchFolder folder;
};

TEST_F(PlayProgramTest, EachFileIsALineAsItStartsAndTheOnesThatCannotPlayAreLinesOfTheirOwn) {
    const std::string first = Write("first.it", PlayedSongBytes());
    // Only the path is made here; no file is written under it.
    const std::string missing = (folder.Path() / "missing.it").string();
    const std::string text = Write("text.it", {'h', 'e', 'l', 'l', 'o'});
    const std::string last = Write("last.it", SubsongsSongBytes());
    const PlayerRun run = Play({first, missing, text, last});
    // Files that can't be played keep their numbers, so the last is "4 of 4" although only two
    // played.
    EXPECT_EQ(run.out, "Playing 1 of 4: " + first + " \"played song\", 0:03.8\n" +
                           "Playing 4 of 4: " + last + " \"test song\", subsong 1 of 3, 0:01.9\n");
    EXPECT_EQ(run.err, "tarnel-play: " + missing + ": Can't open the file\n" +
                           "tarnel-play: " + text + ": Not an IT file\n");
    // One file that failed is enough for status 1, even though the others played to their end.
    EXPECT_EQ(run.exitCode, 1);
}

TEST_F(PlayProgramTest, AFolderPlaysItsItFilesInNameOrder) {
    const std::string b = Write("songs/b.it", PlayedSongBytes());
    const std::string a = Write("songs/A.IT", PlayedSongBytes());
    const std::string c = Write("songs/c.it", PlayedSongBytes());
    Write("songs/notes.txt", {'x'});
    // A song one folder deeper: the list takes only what lies directly in the given folder, so the
    // count stays at 3.
    Write("songs/inner/d.it", PlayedSongBytes());
    const PlayerRun run = Play({(folder.Path() / "songs").string()});
    const std::string rest = " \"played song\", 0:03.8\n";
    EXPECT_EQ(run.out, "Playing 1 of 3: " + a + rest + "Playing 2 of 3: " + b + rest + "Playing 3 of 3: " + c + rest);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
}

TEST_F(PlayProgramTest, AFolderWithoutItFilesIsALineAndTheListGoesOn) {
    std::filesystem::create_directories(folder.Path() / "empty");
    const std::string song = Write("song.it", PlayedSongBytes());
    const PlayerRun run = Play({(folder.Path() / "empty").string(), song});
    // Unlike a missing file, which keeps its number in the list, an empty folder adds no entry:
    // the song is "1 of 1". The exit status still reports the problem.
    EXPECT_EQ(run.out, "Playing 1 of 1: " + song + " \"played song\", 0:03.8\n");
    EXPECT_EQ(run.err, "tarnel-play: " + (folder.Path() / "empty").string() + ": no .it files in the folder\n");
    EXPECT_EQ(run.exitCode, 1);
}

TEST_F(PlayProgramTest, ASubsongTheFileLacksIsItsLine) {
    const std::string song = Write("song.it", SubsongsSongBytes());
    const std::string single = Write("single.it", PlayedSongBytes());
    const PlayerRun run = Play({"--subsong", "2", song, single});
    // --subsong counts from 0 and the printed line from 1, so 2 is "subsong 3 of 3". The option
    // holds for the whole list, and the second file, which lacks that subsong, gets an error line.
    EXPECT_EQ(run.out, "Playing 1 of 2: " + song + " \"test song\", subsong 3 of 3, 0:03.8\n");
    EXPECT_EQ(run.err, "tarnel-play: " + single + ": No such subsong\n");
    EXPECT_EQ(run.exitCode, 1);
}

TEST_F(PlayProgramTest, LoopsPlayTheSongThatManyTimes) {
    const PlayerRun run = Play({"--loops", "3", Write("song.it", PlayedSongBytes())});
    // Three passes of the song shown elsewhere as 0:03.8 come to 11.5, not 11.4: the total is
    // taken from the exact length, not from the tenths printed for one pass.
    EXPECT_NE(run.out.find("\"played song\", 0:11.5\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.exitCode, 0);
}

TEST_F(PlayProgramTest, AnAudioDeviceThatCannotOpenIsOneLine) {
    const PlayerRun run = Play({Write("song.it", PlayedSongBytes())}, {{"TARNEL_AUDIO_DEVICE", "no-such-device"}});
    // No "Playing" line may appear when the device fails to open, so standard output stays empty.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tarnel-play: Can't open audio device\n");
    EXPECT_EQ(run.exitCode, 1);
}

TEST_F(PlayProgramTest, CtrlCEndsItByItsSignal) {
    // --loops 0 repeats until stopped, so the song can't end by itself before the signal comes,
    // however fast the null device takes the sound.
    PlayerProcess player({"--loops", "0", Write("song.it", PlayedSongBytes())}, kNullDevice,
                         PlayerProcess::Console::Pipe, PlayProgram());
    // Waiting for this line makes sure the signal meets a program that is already playing, not one
    // that is still starting.
    ASSERT_TRUE(player.WaitForOutput("Playing 1 of 1", kBound));
    player.Signal(SIGINT);
    const PlayerRun run = player.Finish(kBound);
    // The process must die of SIGINT itself rather than exit with a status, so that a shell that
    // started it can tell it was interrupted.
    EXPECT_EQ(run.endSignal, SIGINT);
    EXPECT_EQ(run.err, "");
}

TEST_F(PlayProgramTest, QuietOnATerminalPrintsPlainLines) {
    PlayerProcess player({"--quiet", Write("song.it", PlayedSongBytes())}, kNullDevice,
                         PlayerProcess::Console::Terminal, PlayProgram());
    const PlayerRun run = player.Finish(kBound);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("Playing 1 of 1: "), std::string::npos) << run.out;
    // Terminal control sequences begin with the escape character, so its absence shows that
    // nothing was drawn, even though the output is a terminal.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "a terminal sequence in --quiet output";
}

struct RefusedLine {
    std::vector<std::string> arguments;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedLine. Without it, a failing case would be shown as raw bytes instead of its command line.
void PrintTo(const RefusedLine& line, std::ostream* out) {
    for (const std::string& argument : line.arguments) *out << argument << ' ';
}

class PlayProgramRefusedTest : public testing::TestWithParam<RefusedLine> {};

TEST_P(PlayProgramRefusedTest, IsOneLineWithTheUsageAndExitStatus2) {
    PlayerProcess player(GetParam().arguments, kNullDevice, PlayerProcess::Console::Pipe, PlayProgram());
    const PlayerRun run = player.Finish(kBound);
    EXPECT_EQ(run.out, "");
    // The whole error output is compared, so any extra line fails the test. Only the first line
    // differs between the cases; the usage and the hint are the same for all of them.
    EXPECT_EQ(run.err, "tarnel-play: " + GetParam().error +
                           "\nUsage: tarnel-play [options] FILE...\nTry 'tarnel-play --help' for more information.\n");
    // 2 keeps a refused command line apart from 1, which the tests above expect when a file or the
    // device fails.
    EXPECT_EQ(run.exitCode, 2);
}

// The numbers for --loops and --subsong lie one step outside their ranges: 10001, -1 and 256. The
// cases also cover both ways to give a value, after a space and after '='.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, PlayProgramRefusedTest,
    testing::Values(RefusedLine{{}, "no file or folder given"},
                    RefusedLine{{"--loud", "a.it"}, "unknown option '--loud'"},
                    RefusedLine{{"a.it", "--loops"}, "option '--loops' needs a value"},
                    RefusedLine{{"--loops", "10001", "a.it"}, "--loops takes a whole number from 0 to 10000 ('10001')"},
                    RefusedLine{{"--loops=-1", "a.it"}, "--loops takes a whole number from 0 to 10000 ('-1')"},
                    RefusedLine{{"--subsong", "256", "a.it"}, "--subsong takes a whole number from 0 to 255 ('256')"},
                    RefusedLine{{"--start", "1e9", "a.it"},
                                "--start takes a time from 0 to 21600 seconds, as 90, 1:30 or 1:02:03 ('1e9')"},
                    RefusedLine{{"--quiet=1", "a.it"}, "option '--quiet' takes no value"},
                    RefusedLine{{"--sound", "loud", "a.it"}, "--sound takes default or best ('loud')"}));

TEST(PlayProgramHelpTest, HelpNamesTheKeysAndTheStatuses) {
    PlayerProcess player({"--help"}, {}, PlayerProcess::Console::Pipe, PlayProgram());
    const PlayerRun run = player.Finish(kBound);
    EXPECT_EQ(run.exitCode, 0);
    // Only fragments are looked for, so the rest of the help text can be reworded without touching
    // this test.
    for (const char* text : {"Usage: tarnel-play [options] FILE...", "space: pause", "Left and right: 5 s",
                             "[ and ]", "1 to 9 and 0", "q or Esc", "--shuffle", "--interpolation",
                             "2 for a refused command line"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

}  // namespace

#endif
