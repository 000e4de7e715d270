// Where tarnel-render's bytes go: a standard WAV file or a WAV stream on standard output, the console
// lines beside it, and nothing left behind when the module cannot be loaded or the WAV not written.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#endif

#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"
#include "support/played_song.h"
#include "support/player_process.h"
#include "support/render_process.h"

namespace {

constexpr const char* kSummaryLines =
    "Songname             : output test\n"
    "Ordnum               : 2\n"
    "Insnum               : 0\n"
    "Smpnum               : 0\n";

void WriteShortSong(const std::filesystem::path& path) {
    ItSong song;
    song.name = "output test";
    song.patterns.resize(1);
    WriteFileBytes(path, BuildItFile(song));
}

TEST(RenderOutputTest, WavHeaderIsStandardPcm) {
    ScratchFolder folder;
    WriteShortSong(folder.Path() / "song.it");
    const RenderRun run = RunRenderProgram({"--seconds", "1.5", "song.it"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string bytes = ReadWholeFile(folder.Path() / "song.wav");
    const WavContents wav = ParseWav(bytes);
    ASSERT_EQ(wav.problem, "");
    EXPECT_EQ(bytes.size(), 44u + 66150u * 4u);
    EXPECT_EQ(wav.riffSize, bytes.size() - 8);
    EXPECT_EQ(wav.fmtSize, 16u);
    EXPECT_EQ(wav.formatTag, 1u);  // PCM
    EXPECT_EQ(wav.channels, 2u);
    EXPECT_EQ(wav.frameRate, 44100u);
    EXPECT_EQ(wav.byteRate, 176400u);
    EXPECT_EQ(wav.blockAlign, 4u);
    EXPECT_EQ(wav.bitsPerSample, 16u);
    EXPECT_EQ(wav.dataSize, 66150u * 4u);
    EXPECT_EQ(run.out, std::string(kSummaryLines) + "Rendered 0:01.5 (66,150 frames) to song.wav\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"song.it", "song.wav"}));
}

// The library gives the name as UTF-8; the summary still shows its bytes as the player does: control and
// C1 bytes as '?', the others as stored.
TEST(RenderOutputTest, TheSummaryShowsTheNamesBytesAsThePlayerDoes) {
    ScratchFolder folder;
    ItSong song;
    song.name = "caf\x82 \x9B\x1B[\xE1\xB1\xFF\x7F";
    song.patterns.resize(1);
    WriteFileBytes(folder.Path() / "song.it", BuildItFile(song));
    const RenderRun run = RunRenderProgram({"--seconds", "0.1", "song.it"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), "Songname             : caf? ??[\xE1\xB1\xFF?\n");
}

TEST(RenderOutputTest, DashWritesOnlyTheWavToStandardOutput) {
    ScratchFolder folder;
    WriteShortSong(folder.Path() / "song.it");
    const RenderRun run = RunRenderProgram({"-o", "-", "--seconds", "0.25", "song.it"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavContents wav = ParseWav(run.out);
    EXPECT_EQ(wav.problem, "");  // the sizes agree with the bytes, so nothing else is in the stream
    EXPECT_EQ(wav.Frames(), 11025u);
    // The loader's summary and the report go to standard error instead.
    EXPECT_EQ(run.err, std::string(kSummaryLines) + "Rendered 0:00.3 (11,025 frames) to standard output\n");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"song.it"});
}

TEST(RenderOutputTest, UnwritableOutputFailsAndLeavesNothingBehind) {
    ScratchFolder folder;
    WriteShortSong(folder.Path() / "song.it");
    std::filesystem::create_directory(folder.Path() / "taken");
    struct Case {
        std::string output;
        std::string errorLine;
    };
    for (const Case& unwritable : {Case{"missing/out.wav", "tarnel-render: Cannot write 'missing/out.wav': "},
                                   // Rendered beside it, then refused by the rename onto the folder.
                                   Case{"taken", "tarnel-render: Cannot write 'taken': "}}) {
        const RenderRun run = RunRenderProgram({"-o", unwritable.output, "--seconds", "0.1", "song.it"}, folder.Path());
        EXPECT_EQ(run.exitCode, 1) << unwritable.output;
        EXPECT_EQ(run.err.rfind(unwritable.errorLine, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out.find("Rendered"), std::string::npos) << run.out;
        EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"song.it", "taken"})) << unwritable.output;
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "taken"));
    }
}

#ifndef _WIN32
// The space asked of the file system before the first frame is the WAV's own: a file on disk takes no
// block past its last byte, in every format, with chunks after the data and across several blocks of
// frames. (Where the scratch folder lies in memory nothing is asked, and the file holds only what was
// written.)
TEST(RenderOutputTest, TheFileTakesNoSpaceBeyondTheWav) {
    ScratchFolder folder;
    WriteShortSong(folder.Path() / "song.it");
    const std::vector<std::vector<std::string>> formats = {
        {"--seconds", "4"}, {"--seconds", "0.01"}, {"--float", "--seconds", "3"},
        {"--mono", "--rate", "22050", "--seconds", "5"}, {"--loop-chunk"}};
    for (const std::vector<std::string>& format : formats) {
        std::vector<std::string> arguments = format;
        arguments.insert(arguments.end(), {"-o", "song.wav", "song.it"});
        const RenderRun run = RunRenderProgram(arguments, folder.Path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string bytes = ReadWholeFile(folder.Path() / "song.wav");
        struct stat status {};
        ASSERT_EQ(stat((folder.Path() / "song.wav").c_str(), &status), 0);
        const uint64_t blockBytes = uint64_t(status.st_blksize);
        EXPECT_LE(uint64_t(status.st_blocks) * 512, (bytes.size() + blockBytes - 1) / blockBytes * blockBytes)
            << format.front() << ": " << bytes.size() << " bytes";
    }
}
#endif

TEST(RenderOutputTest, AFailedRenderKeepsTheFileAlreadyThere) {
    ScratchFolder folder;
    WriteFileBytes(folder.Path() / "song.wav", {'o', 'l', 'd'});
    WriteFileBytes(folder.Path() / "song.it", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'I', 'T'});
    const RenderRun run = RunRenderProgram({"song.it"}, folder.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadWholeFile(folder.Path() / "song.wav"), "old");
}

// An output that is the module itself, under whatever name, is refused before anything is written:
// the WAV would be renamed over the module.
enum class LinkToSong { None, Hard, Symbolic };

struct SameFileCase {
    const char* name;
    const char* songFile;  // where the module is written
    LinkToSong link;       // "link.it" made to it
    std::vector<std::string> arguments;
    const char* output;    // as the error line names it
};

void PrintTo(const SameFileCase& row, std::ostream* out) {
    *out << row.name;
}

class RenderSameFileTest : public testing::TestWithParam<SameFileCase> {};

TEST_P(RenderSameFileTest, IsRefusedAndTheModuleStaysAsItWas) {
    const SameFileCase& c = GetParam();
    ScratchFolder folder;
    const std::filesystem::path song = folder.Path() / c.songFile;
    WriteShortSong(song);
    const std::string before = ReadWholeFile(song);
    const std::filesystem::path link = folder.Path() / "link.it";
    std::error_code linkError;
    if (c.link == LinkToSong::Hard) std::filesystem::create_hard_link(song, link, linkError);
    if (c.link == LinkToSong::Symbolic) std::filesystem::create_symlink(c.songFile, link, linkError);
    if (linkError) GTEST_SKIP() << "no link can be made here: " << linkError.message();
    const std::vector<std::string> entries = folder.Entries();

    const RenderRun run = RunRenderProgram(c.arguments, folder.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, std::string("tarnel-render: the output '") + c.output +
                           "' is the module itself; name another file with -o\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(ReadWholeFile(song) == before);
    EXPECT_EQ(folder.Entries(), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RenderSameFileTest,
    testing::Values(
        SameFileCase{"SameName", "song.it", LinkToSong::None, {"-o", "song.it", "song.it"}, "song.it"},
        SameFileCase{"AnotherPath", "song.it", LinkToSong::None, {"-o", "./song.it", "song.it"}, "./song.it"},
        SameFileCase{"HardLink", "song.it", LinkToSong::Hard, {"-o", "link.it", "song.it"}, "link.it"},
        SameFileCase{"SymbolicLinkAsOutput", "song.it", LinkToSong::Symbolic, {"-o", "link.it", "song.it"}, "link.it"},
        SameFileCase{"SymbolicLinkAsModule", "song.it", LinkToSong::Symbolic, {"-o", "song.it", "link.it"}, "song.it"},
        // A module named like a WAV: the default output is its own name.
        SameFileCase{"DefaultOutput", "song.wav", LinkToSong::None, {"song.wav"}, "song.wav"}),
    CaseName());

// A file already under the default name is kept, saying so in one line, unless -f; an output named
// with -o is replaced, as scripts ask.
TEST(RenderOutputTest, AFileUnderTheDefaultNameIsKeptUnlessForced) {
    ScratchFolder folder;
    WriteShortSong(folder.Path() / "song.it");
    WriteFileBytes(folder.Path() / "song.wav", {'o', 'l', 'd'});
    const RenderRun kept = RunRenderProgram({"--seconds", "0.1", "song.it"}, folder.Path());
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_EQ(kept.err, "tarnel-render: 'song.wav' is there already; name another file with -o, or give -f to replace "
                        "it\n");
    EXPECT_EQ(kept.out, "");
    EXPECT_EQ(ReadWholeFile(folder.Path() / "song.wav"), "old");
    for (const std::vector<std::string>& replacing :
         {std::vector<std::string>{"-f", "--seconds", "0.1", "song.it"},
          std::vector<std::string>{"--force", "--seconds", "0.1", "song.it"},
          std::vector<std::string>{"-o", "song.wav", "--seconds", "0.1", "song.it"}}) {
        WriteFileBytes(folder.Path() / "song.wav", {'o', 'l', 'd'});
        const RenderRun run = RunRenderProgram(replacing, folder.Path());
        EXPECT_EQ(run.exitCode, 0) << replacing[0] << ": " << run.err;
        EXPECT_EQ(ParseWav(ReadWholeFile(folder.Path() / "song.wav")).Frames(), 4410u) << replacing[0];
    }
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"song.it", "song.wav"}));
}

#ifndef _WIN32
struct EndingSignal {
    const char* name;
    int number;
};

void PrintTo(const EndingSignal& row, std::ostream* out) { *out << row.name; }

class RenderInterruptTest : public testing::TestWithParam<EndingSignal> {};

// An interrupted render removes its partial file, then ends as the signal would.
TEST_P(RenderInterruptTest, LeavesNoPartialFileAndEndsByTheSignal) {
    ScratchFolder folder;
    WriteFileBytes(folder.Path() / "endless.it", EndlessSongBytes());
    PlayerProcess render({"-o", (folder.Path() / "long.wav").string(), (folder.Path() / "endless.it").string()}, {},
                         PlayerProcess::Console::Pipe, RenderProgramPath().string());
    // Frames written: the removal is armed before the first of them.
    bool writing = false;
    for (int wait = 0; wait < 500 && !writing && render.Running(); ++wait) {
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder.Path()))
            writing = writing || (entry.path().extension() == ".part" && entry.file_size() > 0);
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(writing) << "no partial file appeared";
    render.Signal(GetParam().number);
    const PlayerRun run = render.Finish(std::chrono::seconds(20));
    EXPECT_EQ(run.endSignal, GetParam().number) << run.err;
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"endless.it"});
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderInterruptTest,
                         testing::Values(EndingSignal{"interrupt", SIGINT}, EndingSignal{"termination", SIGTERM},
                                         EndingSignal{"hangUp", SIGHUP}),
                         CaseName());

// The header goes first, its sizes known before the first frame: a long render's WAV is on the pipe
// while the render goes on.
TEST(RenderOutputTest, StandardOutputReceivesTheWavAsItIsRendered) {
    ScratchFolder folder;
    WriteFileBytes(folder.Path() / "endless.it", EndlessSongBytes());
    PlayerProcess render({"-o", "-", (folder.Path() / "endless.it").string()}, {}, PlayerProcess::Console::Pipe,
                         RenderProgramPath().string());
    EXPECT_TRUE(render.WaitForOutput("WAVEfmt ", std::chrono::seconds(20)));
    EXPECT_TRUE(render.Running());
    render.Signal(SIGTERM);
    const PlayerRun run = render.Finish(std::chrono::seconds(20));
    EXPECT_EQ(run.endSignal, SIGTERM);
    // An hour of frames announced, the length cap's.
    const WavContents wav = ParseWav(run.out.substr(0, 44), false);
    EXPECT_EQ(wav.dataSize, 3600u * 44100 * 4);
}

// A module named "-" is read from standard input; its output must be named.
TEST(RenderOutputTest, AModuleFromStandardInput) {
    ScratchFolder folder;
    WriteShortSong(folder.Path() / "song.it");
    const std::string bytes = ReadWholeFile(folder.Path() / "song.it");
    const RenderRun fromFile = RunRenderProgram({"--seconds", "0.5", "-o", "file.wav", "song.it"}, folder.Path());
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    PlayerProcess render({"--seconds", "0.5", "-o", (folder.Path() / "piped.wav").string(), "-"}, {},
                         PlayerProcess::Console::Pipe, RenderProgramPath().string());
    render.Type(bytes);
    render.EndInput();
    const PlayerRun piped = render.Finish(std::chrono::seconds(20));
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, std::string(kSummaryLines) + "Rendered 0:00.5 (22,050 frames) to " +
                             (folder.Path() / "piped.wav").string() + "\n");
    EXPECT_TRUE(ReadWholeFile(folder.Path() / "piped.wav") == ReadWholeFile(folder.Path() / "file.wav"));

    PlayerProcess unnamed({"-"}, {}, PlayerProcess::Console::Pipe, RenderProgramPath().string());
    unnamed.EndInput();
    const PlayerRun refused = unnamed.Finish(std::chrono::seconds(20));
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("a module read from standard input has no name to give the output: name it with -o"),
              std::string::npos)
        << refused.err;
}

// A WAV is binary: standard output on a terminal gets one line on standard error instead, and nothing.
TEST(RenderOutputTest, DashRefusesATerminal) {
    ScratchFolder folder;
    WriteShortSong(folder.Path() / "song.it");
    PlayerProcess render({"-o", "-", "--seconds", "0.1", (folder.Path() / "song.it").string()}, {},
                         PlayerProcess::Console::Terminal, RenderProgramPath().string());
    const PlayerRun run = render.Finish(std::chrono::seconds(20));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "tarnel-render: standard output is a terminal, not a place for a WAV; redirect it or name a "
                       "file with -o\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"song.it"});
}

// A pipe or a device named as the output is written into: renaming over it would put a file in its place.
TEST(RenderOutputTest, NamedPipeReceivesTheWavAndStaysAPipe) {
    ScratchFolder folder;
    WriteShortSong(folder.Path() / "song.it");
    const std::filesystem::path pipe = folder.Path() / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Held open at both ends, so that the program's open does not wait; its 44,144 bytes fit the pipe.
    const int end = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(end, 0);
    const RenderRun run = RunRenderProgram({"-o", "pipe", "--seconds", "0.25", "song.it"}, folder.Path());
    std::string received;
    char block[4096];
    for (ssize_t got; (got = read(end, block, sizeof block)) > 0;) received.append(block, size_t(got));
    close(end);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavContents wav = ParseWav(received);
    EXPECT_EQ(wav.problem, "");
    EXPECT_EQ(wav.Frames(), 11025u);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"pipe", "song.it"}));
}
#endif

struct LoadFailure {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* errorLine;
};

void PrintTo(const LoadFailure& row, std::ostream* out) {
    *out << row.name;
}

class RenderLoadFailureTest : public testing::TestWithParam<LoadFailure> {};

TEST_P(RenderLoadFailureTest, PrintsThePlayersErrorLineAndWritesNothing) {
    ScratchFolder folder;
    WriteFileBytes(folder.Path() / "bad.it", GetParam().bytes);
    for (const char* output : {"bad.wav", "-"}) {
        const RenderRun run = RunRenderProgram({"-o", output, "bad.it"}, folder.Path());
        EXPECT_EQ(run.exitCode, 1) << output;
        // The summary, when the header was read, goes to standard output or, for "-", standard error.
        const std::string& errorStream = run.err;
        ASSERT_GE(errorStream.size(), std::string(GetParam().errorLine).size());
        EXPECT_EQ(errorStream.substr(errorStream.size() - std::string(GetParam().errorLine).size()),
                  GetParam().errorLine);
        if (std::string(output) == "-") {
            EXPECT_EQ(run.out, "");
        }
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"bad.it"}) << output;
    }
}

std::vector<uint8_t> SongWithCompressedSample() {
    ItSong song;
    ItSample sample;
    sample.flags = 0x01 | 0x08;  // data present, compressed
    sample.data.assign(16, 0);
    song.samples.push_back(sample);
    song.patterns.resize(1);
    return BuildItFile(song);
}

std::vector<uint8_t> SongWithOldInstruments() {
    ItSong song;
    song.useInstruments = true;
    song.compatibleVersion = 0x100;
    song.instruments.resize(1);
    song.patterns.resize(1);
    return BuildItFile(song);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RenderLoadFailureTest,
    testing::Values(LoadFailure{"NotAnItFile", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "Quovel Error: Not an IT file\n"},
                    // The player's line, then what the full format would do.
                    LoadFailure{"CompressedSample", SongWithCompressedSample(),
                                "Quovel Error: Bit 3 samples not supported\ntarnel-render: --full-format loads this "
                                "module, decoding its compressed samples\n"},
                    LoadFailure{"OldInstrumentFormat", SongWithOldInstruments(),
                                "Quovel Error: Can't load old instrument format (yet) - Use Impulse tracker to "
                                "convert to modern format\n"}),
    CaseName());

TEST(RenderOutputTest, MissingModuleFileIsReportedLikeThePlayer) {
    ScratchFolder folder;
    const RenderRun run = RunRenderProgram({"absent.it"}, folder.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Can't open 'absent.it'\n");
    EXPECT_TRUE(folder.Entries().empty());
}

}  // namespace
