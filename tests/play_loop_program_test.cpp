// The tarnel program as a whole: exactly what it prints and its exit status, how keys end it (from a
// pipe, from a terminal, Ctrl-C), and that the terminal gets its settings back. Sound goes to ALSA's
// null PCM.

#ifndef _WIN32

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "app/exit_status.h"

#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/it_loading.h"
#include "support/player_process.h"
#include "support/played_song.h"
#include "support/recording_driver.h"
#include "support/render_process.h"

namespace {

using namespace std::chrono_literals;

// Runs the player as a child process against a scratch song and compares its whole output, exit
// code and ending signal. A test that expects playback first waits for a text or a terminal mode
// showing how far the child has come, then sends a key, a signal or the end of input, and collects
// the result with Finish. The expected text is built in this process by loading the same song, and
// the parameterized fixtures share it by deriving from the base one. Terminal settings are read
// again after Finish, through the PlayerProcess, to see what the child left behind.
constexpr const char* kBanner = "Tarnel 0.01 Beta Win95/NT(?)\nSee README.DOC for more information\n\n";
constexpr const char* kNowPlaying = "\nNow playing.. hit any key to stop\n";
// Holds the device alone: a test that sets further variables writes out its own list with the
// device in it.
const std::vector<std::pair<std::string, std::string>> kNullDevice = {{"TARNEL_AUDIO_DEVICE", "null"}};

class PlayerProgramTest : public testing::Test {
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so no test compares
    // against a half-built expected text.
    void SetUp() override {
        songPath = (folder.Path() / "song.it").string();
        const std::vector<uint8_t> song = PlayedSongBytes();
        WriteFileBytes(songPath, song);
        RecordingDriver driver;
        std::string summary;
        // The summary comes from the loader itself, so the expected text follows the song. These
        // tests therefore show that the program prints what the loader reports, not that the
        // report is right.
        ASSERT_NE(LoadItModule(driver, song, &summary), nullptr);
        expectedPlayingOutput = std::string(kBanner) + summary + kNowPlaying;
    }

    ScratchFolder folder;
    std::string songPath;
    // Everything a run prints on standard output when it plays until it is stopped. It is compared
    // for equality, so one more line after the key fails the test.
    std::string expectedPlayingOutput;
};

TEST_F(PlayerProgramTest, WithoutAnArgumentPrintsTheBannerAndTheUsage) {
    PlayerProcess player({}, {});
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.out, std::string(kBanner) + "Usage: TARNEL <module.it>\n");
    EXPECT_EQ(run.exitCode, kPlayerExitUsage);
}

TEST_F(PlayerProgramTest, AFileThatCannotBeOpenedIsNamed) {
    // The spaces in the name show that the argument is taken whole and printed unchanged between
    // the quotes.
    PlayerProcess player({"no such file.it"}, {});
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.out, std::string(kBanner) + "Can't open 'no such file.it'\n");
    EXPECT_EQ(run.exitCode, kPlayerExitFailed);
}

// A folder opens for reading on this system, but as no module.
TEST_F(PlayerProgramTest, AFolderCannotBeOpened) {
    // Named like a module, so that the refusal rests on its being a folder and not on the
    // extension. The line expected is the one for a failed open, not the loader's.
    const std::string songs = (folder.Path() / "songs.it").string();
    std::filesystem::create_directory(songs);
    PlayerProcess player({songs}, kNullDevice);
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.out, std::string(kBanner) + "Can't open '" + songs + "'\n");
    EXPECT_EQ(run.exitCode, kPlayerExitFailed);
}

// A pipe's open waits for a writer: the banner is out before, also when the output is a pipe.
TEST_F(PlayerProgramTest, TheBannerIsShownWhileTheOpenWaits) {
    const std::string pipePath = (folder.Path() / "pipe.it").string();
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    PlayerProcess player({pipePath}, kNullDevice);
    // Output to a pipe is normally held in a block buffer, so the banner arrives here only if the
    // program pushes it out before it opens the file.
    EXPECT_TRUE(player.WaitForOutput(kBanner, 10s)) << "shown while the open waits";
    EXPECT_TRUE(player.Running());
    // Opening for writing completes the player's waiting open. Closing without a byte written then
    // gives it an empty file, which the loader refuses as no module.
    const int writer = open(pipePath.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    close(writer);
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.out, std::string(kBanner) + "Quovel Error: Not an IT file\n");
}

struct ErrorCase {
    const char* name;
    const char* device;
    // True passes the fixture's good song, so that only the device can fail; false passes a text
    // file, with a device that opens.
    bool song;
    const char* line;
};

// GoogleTest finds this by argument-dependent lookup when it describes a parameter; without it a
// failing row would be shown as the raw bytes of the struct.
void PrintTo(const ErrorCase& row, std::ostream* out) {
    *out << row.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// beside the one PlayerProgramTest already has.
class PlayerProgramErrorTest : public PlayerProgramTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(PlayerProgramErrorTest, PrintsOneErrorLineAndEnds) {
    const std::string notAModule = (folder.Path() / "notes.txt").string();
    WriteFileBytes(notAModule, std::vector<uint8_t>(200, 'n'));
    PlayerProcess player({GetParam().song ? songPath : notAModule}, {{"TARNEL_AUDIO_DEVICE", GetParam().device}});
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.out, std::string(kBanner) + GetParam().line);
    // The unknown PCM gives this check its weight: alsa-lib reports such a name on standard error
    // unless its error handler is replaced.
    EXPECT_EQ(run.err, "") << "nothing of ALSA's own reaches the console";
    EXPECT_EQ(run.exitCode, kPlayerExitFailed);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, PlayerProgramErrorTest,
    testing::Values(ErrorCase{"not_a_module", "null", false, "Quovel Error: Not an IT file\n"},
                    ErrorCase{"unknown_pcm", "no_such_pcm_here", true, "Quovel Error: Can't open audio device\n"}),
    CaseName());

// The player takes no options: TARNEL_FULL_FORMAT=1, and only that value, makes it load compressed and
// stereo samples. Without it the stereo test, which comes first, refuses the song.
struct FullFormatCase {
    const char* name;
    const char* value;  // "" leaves the variable unset
    bool plays;
};

void PrintTo(const FullFormatCase& row, std::ostream* out) {
    *out << row.name;
}

class PlayerFullFormatTest : public PlayerProgramTest, public testing::WithParamInterface<FullFormatCase> {};

TEST_P(PlayerFullFormatTest, TheEnvironmentChoosesTheFullFormat) {
    const std::string compressedPath = (folder.Path() / "compressed.it").string();
    WriteFileBytes(compressedPath, CompressedPlayedSongBytes());
    PlayerProcess player({compressedPath}, {{"TARNEL_AUDIO_DEVICE", "null"}, {"TARNEL_FULL_FORMAT", GetParam().value}});
    // Only a song that plays needs a key. A refused one ends by itself and never prints the line
    // waited for here.
    if (GetParam().plays) {
        ASSERT_TRUE(player.WaitForOutput(kNowPlaying, 10s));
        player.Type("q");
    }
    const PlayerRun run = player.Finish(10s);
    // Cutting the closing line off leaves the banner and the summary, which a refused song still
    // prints before its error. The text was built from the uncompressed song, so the compressed
    // one must give the same summary.
    const std::string summary = expectedPlayingOutput.substr(0, expectedPlayingOutput.size() - std::string(kNowPlaying).size());
    EXPECT_EQ(run.out, GetParam().plays ? expectedPlayingOutput : summary + "Quovel Error: Stereo samples not supportede\n");
    EXPECT_EQ(run.exitCode, GetParam().plays ? kPlayerExitPlayed : kPlayerExitFailed);
}

INSTANTIATE_TEST_SUITE_P(Values, PlayerFullFormatTest,
                         testing::Values(FullFormatCase{"one", "1", true}, FullFormatCase{"unset", "", false},
                                         FullFormatCase{"zero", "0", false}, FullFormatCase{"yes", "yes", false}),
                         CaseName());

// TARNEL_SOUND names the sound (best, or default) and TARNEL_PLAYBACK the rules (tracker, or player); any
// other value is said on standard error and the default plays. The player's own lines are the same
// whatever the choice.
struct EnvironmentChoiceCase {
    const char* name;
    const char* variable;
    const char* value;
    // The whole of standard error, empty for an accepted or unset value. A notice does not stop
    // the run: the exit status is that of a played song in every row.
    const char* err;
};

void PrintTo(const EnvironmentChoiceCase& row, std::ostream* out) { *out << row.name; }

class PlayerChoiceTest : public PlayerProgramTest, public testing::WithParamInterface<EnvironmentChoiceCase> {};

TEST_P(PlayerChoiceTest, TheEnvironmentNamesTheSoundAndTheRules) {
    PlayerProcess player({songPath}, {{"TARNEL_AUDIO_DEVICE", "null"}, {GetParam().variable, GetParam().value}});
    ASSERT_TRUE(player.WaitForOutput(kNowPlaying, 10s));
    player.Type("q");
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.out, expectedPlayingOutput);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(run.exitCode, kPlayerExitPlayed);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PlayerChoiceTest,
    testing::Values(EnvironmentChoiceCase{"best", "TARNEL_SOUND", "best", ""},
                    EnvironmentChoiceCase{"default", "TARNEL_SOUND", "default", ""},
                    EnvironmentChoiceCase{"unsetSound", "TARNEL_SOUND", "", ""},
                    EnvironmentChoiceCase{"loud", "TARNEL_SOUND", "loud",
                                          "tarnel: TARNEL_SOUND names no sound ('loud'; default or best): "
                                          "playing the default\n"},
                    EnvironmentChoiceCase{"tracker", "TARNEL_PLAYBACK", "tracker", ""},
                    EnvironmentChoiceCase{"player", "TARNEL_PLAYBACK", "player", ""},
                    EnvironmentChoiceCase{"unsetPlayback", "TARNEL_PLAYBACK", "", ""},
                    EnvironmentChoiceCase{"composer", "TARNEL_PLAYBACK", "composer",
                                          "tarnel: TARNEL_PLAYBACK names no rules ('composer'; player or tracker): "
                                          "playing by the player's\n"}),
    CaseName());

TEST_F(PlayerProgramTest, PlaysUntilAKeyFromThePipeAndPrintsNothingMore) {
    // The second argument names no existing file; the run must go on as if it were not there.
    PlayerProcess player({songPath, "ignored.it"}, kNullDevice);
    ASSERT_TRUE(player.WaitForOutput(kNowPlaying, 10s));
    // Time for a player that stops without a key to do so, before it is checked to be still
    // running.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(player.Running());
    player.Type("q");
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.out, expectedPlayingOutput);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, kPlayerExitPlayed);
}

// The module file must not become standard input, to be read as keys: bytes past what the loader
// reads would be there to read.
TEST_F(PlayerProgramTest, AClosedInputIsAnEndedOne) {
    std::vector<uint8_t> padded = PlayedSongBytes();
    // 64 KiB is more than a usual stdio buffer reads ahead, so if the file had taken descriptor 0,
    // there would still be a 'k' to read as a key.
    padded.resize(padded.size() + 65536, 'k');
    WriteFileBytes(songPath, padded);
    PlayerProcess player({songPath}, kNullDevice, PlayerProcess::Console::ClosedInput);
    ASSERT_TRUE(player.WaitForOutput(kNowPlaying, 10s));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(player.Running()) << "no key came";
    // With standard input closed there is nothing to type into, so the interrupt serves as the
    // key.
    player.Signal(SIGINT);
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.out, expectedPlayingOutput);
    EXPECT_EQ(run.exitCode, kPlayerExitPlayed);
}

TEST_F(PlayerProgramTest, TheEndOfInputIsNoKeyButCtrlCStopsCleanly) {
    PlayerProcess player({songPath}, kNullDevice);
    ASSERT_TRUE(player.WaitForOutput(kNowPlaying, 10s));
    // A pipe whose writer has closed polls as readable, so a player that looked only at readiness
    // would take this for a key.
    player.EndInput();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(player.Running()) << "the end of input is not a key";
    player.Signal(SIGINT);
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.out, expectedPlayingOutput);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, kPlayerExitPlayed);
    // Zero means that the interrupt's default action did not end the process; the player left
    // through its normal shutdown.
    EXPECT_EQ(run.endSignal, 0);
}

constexpr tcflag_t kLineModes = ECHO | ICANON;

// Flow control counts too: with IXON on, the terminal would keep Ctrl-S and Ctrl-Q for itself
// instead of passing them on as keys.
bool InKeyMode(const termios& settings) {
    return (settings.c_lflag & kLineModes) == 0 && (settings.c_iflag & IXON) == 0;
}

// Not the opposite of InKeyMode: with ECHO on and ICANON off, for example, both are false.
bool InLineMode(const termios& settings) {
    return (settings.c_lflag & kLineModes) == kLineModes && (settings.c_iflag & IXON) == IXON;
}

// The child changes the modes in its own time, so this polls for up to ten seconds. The expected
// value is compared after masking: 0 means both flags off, and IXON is not looked at.
bool LineModesBecome(PlayerProcess& player, tcflag_t expected) {
    return player.WaitForTerminal([&](const termios& settings) { return (settings.c_lflag & kLineModes) == expected; },
                                  10s);
}

TEST_F(PlayerProgramTest, OnATerminalTheKeyIsNotEchoedAndTheSettingsComeBack) {
    PlayerProcess player({songPath}, kNullDevice, PlayerProcess::Console::Terminal);
    // Waits for the words without their newlines, because the terminal turns each "\n" into "\r\n"
    // and kNowPlaying would not match.
    ASSERT_TRUE(player.WaitForOutput("hit any key to stop", 10s));
    // Must come before the key: typed while echo was still on, the 'z' would be put into the
    // output by the terminal itself.
    EXPECT_TRUE(LineModesBecome(player, 0)) << "echo and line editing are off";
    player.Type("z");
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.exitCode, kPlayerExitPlayed);
    // Searches the whole output, so this works only as long as neither the banner nor the song's
    // summary contains a 'z'.
    EXPECT_EQ(run.out.find('z'), std::string::npos) << run.out;
    EXPECT_EQ(player.TerminalSettings().c_lflag & kLineModes, kLineModes);
}

struct TerminalKey {
    const char* name;
    const char* bytes;
};

void PrintTo(const TerminalKey& row, std::ostream* out) {
    *out << row.name;
}

class PlayerTerminalKeyTest : public PlayerProgramTest, public testing::WithParamInterface<TerminalKey> {};

// Every byte of the key is taken, none is left for the shell, and flow control comes back.
TEST_P(PlayerTerminalKeyTest, StopsPlaybackAndLeavesNothingForTheShell) {
    PlayerProcess player({songPath}, kNullDevice, PlayerProcess::Console::Terminal);
    ASSERT_TRUE(player.WaitForOutput("hit any key to stop", 10s));
    ASSERT_TRUE(LineModesBecome(player, 0));
    // Read at once, without a wait, so it also requires that flow control goes off no later than
    // echo and line editing.
    EXPECT_EQ(player.TerminalSettings().c_iflag & IXON, 0u) << "flow control is off";
    player.Type(GetParam().bytes);
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.exitCode, kPlayerExitPlayed);
    EXPECT_EQ(run.endSignal, 0) << "the key stopped playback, not the time limit";
    EXPECT_TRUE(InLineMode(player.TerminalSettings()));
    // The right arrow sends three bytes, ESC, '[' and 'C'. A player that took only the first would
    // leave "[C" to appear at the shell's prompt.
    EXPECT_EQ(player.TerminalInputLeft(), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, PlayerTerminalKeyTest,
                         testing::Values(TerminalKey{"right_arrow", "\x1b[C"}, TerminalKey{"f1", "\x1bOP"},
                                         TerminalKey{"f5", "\x1b[15~"}, TerminalKey{"ctrl_s", "\x13"},
                                         TerminalKey{"ctrl_q", "\x11"}),
                         CaseName());

// As after Ctrl-Z and fg: the shell has had the terminal in its own modes meanwhile.
TEST_F(PlayerProgramTest, KeyModeComesBackWhenTheProgramContinues) {
    PlayerProcess player({songPath}, kNullDevice, PlayerProcess::Console::Terminal);
    ASSERT_TRUE(player.WaitForOutput("hit any key to stop", 10s));
    ASSERT_TRUE(LineModesBecome(player, 0));
    const termios keyMode = player.TerminalSettings();
    // SIGSTOP cannot be caught, so the player has no chance to put the terminal back itself; the
    // test sets the shell's modes in its place.
    player.Signal(SIGSTOP);
    termios shellModes = keyMode;
    shellModes.c_lflag |= kLineModes;
    shellModes.c_iflag |= IXON;
    player.SetTerminalSettings(shellModes);
    player.Signal(SIGCONT);
    // The player has to set key mode again after SIGCONT, flow control included, before the 'z' is
    // typed, or it would be echoed.
    EXPECT_TRUE(player.WaitForTerminal(InKeyMode, 10s));
    player.Type("z");
    const PlayerRun run = player.Finish(10s);
    EXPECT_EQ(run.exitCode, kPlayerExitPlayed);
    EXPECT_EQ(run.out.find('z'), std::string::npos) << run.out;
    EXPECT_TRUE(InLineMode(player.TerminalSettings()));
}

TEST_F(PlayerProgramTest, ATerminalGetsItsSettingsBackWhenASignalEndsTheProgram) {
    PlayerProcess player({songPath}, kNullDevice, PlayerProcess::Console::Terminal);
    ASSERT_TRUE(player.WaitForOutput("hit any key to stop", 10s));
    EXPECT_TRUE(LineModesBecome(player, 0));
    player.Signal(SIGTERM);
    const PlayerRun run = player.Finish(10s);
    // The settings come back, and yet the process still dies of the signal, so that its parent
    // sees a termination and not an ordinary exit.
    EXPECT_EQ(run.endSignal, SIGTERM);
    EXPECT_EQ(player.TerminalSettings().c_lflag & kLineModes, kLineModes);
}

}  // namespace

#endif
