/*
 * Runs the render program as a separate process with its output sent to files, and takes the bytes
 * of WAV files apart. RunRenderProgram makes a ScratchFolder for the captures, lets the platform's
 * RunProgram wait for the program to end, and reads both files before the folder's destructor
 * removes them. ParseWav expects every header field at a fixed position, while ParseWavChunks
 * walks from chunk to chunk. Both name what they find wrong in WavContents::problem, so a caller
 * should check that it is empty before relying on the rest.
 */
#include "support/render_process.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // windows.h would make min and max macros
#endif
#include <process.h>
#include <windows.h>
// Lets ScratchFolder call getpid under one name on both platforms.
#define getpid _getpid
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/file_bytes.h"

namespace {

// 12 bytes of RIFF header, 24 of "fmt " chunk (8 + 16) and 8 of "data" chunk header.
constexpr size_t kWavHeaderBytes = 44;

#ifdef _WIN32

// One argument as the C runtime of the program started splits its command line: in quotes, with the
// backslashes before a quote, and before the closing one, doubled.
std::string QuoteArgument(const std::string& text) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows whether they need doubling. One
        // backslash before a quote becomes 2 * 1 + 1 = 3, which reads back as a backslash and a
        // literal quote; the one in C:\x stays single.
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

// A file the started program inherits as a standard handle.
HANDLE InheritedFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    // The TRUE makes the handle inheritable; the child gets it only because CreateProcessA is also
    // told to inherit handles.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.string().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Started straight from the program's file, with no command interpreter between: its parsing of
// quotes and redirections is what once made runs at the same time fail. Standard input is the null
// device. The exit status, or -1 when the program could not be started.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& workFolder, const std::filesystem::path& outPath,
               const std::filesystem::path& errPath) {
    // The program's own name goes first, since the started program takes the first item of its
    // command line as argv[0].
    std::string commandLine = QuoteArgument(program.string());
    for (const std::string& argument : arguments) commandLine += " " + QuoteArgument(argument);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = InheritedFile("NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = InheritedFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = InheritedFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION started{};
    // CreateProcessA takes a pointer to writable characters, hence data() on a string that is not
    // const.
    const bool ran = CreateProcessA(program.string().c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    workFolder.string().c_str(), &startup, &started);
    // The child has its own copies by now, so these are closed whether or not it started;
    // otherwise each run would leak up to three handles.
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!ran) return -1;
    // The wait must come first: until the process ends, GetExitCodeProcess answers STILL_ACTIVE,
    // and the captures may be incomplete.
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(started.hProcess, &exitCode);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    return static_cast<int>(exitCode);
}

#else

// One argument for the shell that std::system runs.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Goes through the shell. The cd comes first, so a relative program or capture path would be
// resolved inside workFolder. If the cd fails, the program does not run and the captures are not
// created. A program the shell cannot find comes back as status 127; -1 means that the shell
// itself did not exit normally.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& workFolder, const std::filesystem::path& outPath,
               const std::filesystem::path& errPath) {
    std::string command = "cd " + Quote(workFolder.string()) + " && " + Quote(program.string());
    for (const std::string& argument : arguments) command += " " + Quote(argument);
    command += " >" + Quote(outPath.string()) + " 2>" + Quote(errPath.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif

uint16_t Get16(const std::string& bytes, size_t at) {
    // Little-endian: the bytes D0 07 give 0x07D0, or 2000. The uint8_t casts keep a signed char of
    // 0x80 or more from spreading its sign into the upper bits. There is no bounds check, so both
    // bytes must exist.
    return uint16_t(uint8_t(bytes[at]) | uint16_t(uint8_t(bytes[at + 1])) << 8);
}

uint32_t Get32(const std::string& bytes, size_t at) {
    return uint32_t(Get16(bytes, at)) | uint32_t(Get16(bytes, at + 2)) << 16;
}

// Windows programs end text lines with CR LF; the tests compare lines as the program wrote them.
// A WAV written to standard output is binary and stays as it came.
std::string AsWrittenLines(std::string captured) {
#ifdef _WIN32
    if (captured.compare(0, 4, "RIFF") == 0) return captured;
    std::string lines;
    // Drops a CR only when an LF follows directly; a lone CR stays.
    for (size_t i = 0; i < captured.size(); ++i)
        if (!(captured[i] == '\r' && i + 1 < captured.size() && captured[i + 1] == '\n')) lines += captured[i];
    return lines;
#else
    return captured;
#endif
}

}  // namespace

ScratchFolder::ScratchFolder() {
    // The process id separates test programs running at the same time, and the atomic counter
    // separates folders within one of them, even across threads.
    static std::atomic<int> made{0};
    path = std::filesystem::temp_directory_path() /
           ("tarnel-render-test-" + std::to_string(long(getpid())) + "-" + std::to_string(made++));
    // An earlier process with the same id may have left a folder of this name behind; it goes
    // first so that the new one starts empty.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code form is needed because an exception leaving a destructor would end the whole
    // test program.
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> ScratchFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path RenderProgramPath() {
#ifdef _WIN32
    return std::filesystem::path(TARNEL_BINARY_DIR) / "tools" / "tarnel-render.exe";
#else
    return std::filesystem::path(TARNEL_BINARY_DIR) / "tools" / "tarnel-render";
#endif
}

RenderRun RunRenderProgram(const std::vector<std::string>& arguments, const std::filesystem::path& workFolder) {
    // Separate from workFolder, so that the capture files do not show up among the files the
    // program writes there.
    ScratchFolder capture;
    const std::filesystem::path outPath = capture.Path() / "stdout";
    const std::filesystem::path errPath = capture.Path() / "stderr";
    RenderRun run;
    run.exitCode = RunProgram(RenderProgramPath(), arguments, workFolder, outPath, errPath);
    run.out = AsWrittenLines(ReadWholeFile(outPath));
    run.err = AsWrittenLines(ReadWholeFile(errPath));
    return run;
}

WavContents ParseWav(const std::string& bytes, bool readSamples) {
    WavContents wav;
    if (bytes.size() < kWavHeaderBytes) {
        wav.problem = "shorter than a WAV header";
        return wav;
    }
    // "data" at 36 holds only when the "fmt " chunk has a 16-byte body and no other chunk comes
    // between; other WAV files need ParseWavChunks.
    if (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0 || bytes.compare(12, 4, "fmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0) {
        wav.problem = "not a canonical RIFF WAVE header";
        return wav;
    }
    wav.riffSize = Get32(bytes, 4);
    wav.fmtSize = Get32(bytes, 16);
    wav.formatTag = Get16(bytes, 20);
    wav.channels = Get16(bytes, 22);
    wav.frameRate = Get32(bytes, 24);
    wav.byteRate = Get32(bytes, 28);
    wav.blockAlign = Get16(bytes, 32);
    wav.bitsPerSample = Get16(bytes, 34);
    wav.dataSize = Get32(bytes, 40);
    // The RIFF size leaves out its own 8 bytes: 400 bytes of data make a 444-byte file with a RIFF
    // size of 436 and a data size of 400. The header fields stay filled in even when a check
    // fails.
    if (wav.riffSize != bytes.size() - 8) wav.problem = "RIFF size does not match the file";
    else if (wav.dataSize != bytes.size() - kWavHeaderBytes) wav.problem = "data size does not match the file";
    else if (wav.bitsPerSample != 16) wav.problem = "not 16-bit";
    if (!wav.problem.empty() || !readSamples) return wav;
    wav.samples.resize(wav.dataSize / 2);
    for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = int16_t(Get16(bytes, kWavHeaderBytes + 2 * i));
    return wav;
}

WavContents ParseWavChunks(const std::string& bytes) {
    WavContents wav;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        wav.problem = "not a RIFF WAVE file";
        return wav;
    }
    wav.riffSize = Get32(bytes, 4);
    if (wav.riffSize != bytes.size() - 8) wav.problem = "RIFF size does not match the file";
    bool data = false;
    // Runs only while no problem is set and a whole 8-byte chunk header is left, so a wrong RIFF
    // size skips the chunks altogether.
    for (size_t at = 12; wav.problem.empty() && at + 8 <= bytes.size();) {
        const std::string tag = bytes.substr(at, 4);
        const uint32_t size = Get32(bytes, at + 4);
        const size_t body = at + 8;
        if (body + size > bytes.size()) {
            wav.problem = "chunk " + tag + " runs past the file";
            break;
        }
        if (tag == "fmt ") {
            wav.fmtSize = size;
            wav.formatTag = Get16(bytes, body);
            wav.channels = Get16(bytes, body + 2);
            wav.frameRate = Get32(bytes, body + 4);
            wav.byteRate = Get32(bytes, body + 8);
            wav.blockAlign = Get16(bytes, body + 12);
            wav.bitsPerSample = Get16(bytes, body + 14);
        } else if (tag == "fact") {
            wav.factFrames = Get32(bytes, body);
        } else if (tag == "data") {
            data = true;
            wav.dataSize = size;
            // Format 3 is IEEE float. The choice relies on the "fmt " chunk coming before "data";
            // without it formatTag is still 0 and the data is read as 16-bit.
            if (wav.formatTag == 3) {
                wav.floats.resize(size / 4);
                std::memcpy(wav.floats.data(), bytes.data() + body, wav.floats.size() * 4);
            } else {
                wav.samples.resize(size / 2);
                for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = int16_t(Get16(bytes, body + 2 * i));
            }
        } else if (tag == "smpl" && size >= 60 && Get32(bytes, body + 28) == 1) {
            // The fixed part of the chunk is 36 bytes, with the loop count at 28; one 24-byte loop
            // record follows, making the 60 required above. Its start and end are at 8 and 12
            // within the record, and the end frame belongs to the loop.
            wav.samplerLoop = true;
            wav.loopStart = Get32(bytes, body + 36 + 8);
            wav.loopLast = Get32(bytes, body + 36 + 12);
        }
        // Chunks are padded to an even length that their size does not count: a 5-byte body at 20
        // ends at 25, and the next chunk starts at 26.
        at = body + size + (size & 1);
    }
    if (wav.problem.empty() && !data) wav.problem = "no data chunk";
    return wav;
}

int32_t PeakLevel(const std::vector<int16_t>& samples) {
    int32_t peak = 0;
    // Kept in 32 bits because -32768 has a level of 32768, which int16_t cannot hold. No samples
    // give 0.
    for (int16_t sample : samples) peak = std::max(peak, std::abs(int32_t(sample)));
    return peak;
}
