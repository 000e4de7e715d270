#include "tools/render/console_platform.h"

#include <csignal>
#include <cstring>
#include <limits>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#define fileno _fileno
#define isatty _isatty
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace {

// The file an interrupt removes. The handler may only read memory and make the calls that are safe in a
// signal handler, so the path lies in a buffer of its own, written while it is not armed.
char interruptedFile[4096];
volatile std::sig_atomic_t removeOnInterrupt = 0;

#ifdef _WIN32
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGBREAK};

extern "C" void RemoveAndEnd(int signalNumber) {
    if (removeOnInterrupt) std::remove(interruptedFile);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void InstallHandlers() {
    for (int signalNumber : kEndingSignals) std::signal(signalNumber, RemoveAndEnd);
}
#else
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Reset to the default before it runs and not blocked in it, so that raising the signal again ends the
// program as the signal would have.
extern "C" void RemoveAndEnd(int signalNumber) {
    if (removeOnInterrupt) unlink(interruptedFile);
    raise(signalNumber);
}

void InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kEndingSignals) {
        struct sigaction before {};
        // A signal ignored when the program started (nohup) stays ignored.
        if (sigaction(signalNumber, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signalNumber, &action, nullptr);
    }
}
#endif

#ifdef _WIN32
// The volume and index that name a file on Windows; false when it cannot be opened.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* identity) {
    // No access asked for, only the file's attributes; folders need the backup flag to open at all.
    const HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, identity) != 0;
    CloseHandle(file);
    return known;
}
#endif

}  // namespace

long CurrentProcessId() {
#ifdef _WIN32
    return long(_getpid());
#else
    return long(getpid());
#endif
}

bool IsTerminal(FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

void SetStandardOutputBinary() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

void SetStandardInputBinary() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

void RemoveOnInterrupt(const std::string& path) {
    static const bool installed = (InstallHandlers(), true);
    (void)installed;
    removeOnInterrupt = 0;
    if (path.size() >= sizeof interruptedFile) return;
    std::memcpy(interruptedFile, path.c_str(), path.size() + 1);
    removeOnInterrupt = 1;
}

void KeepOnInterrupt() {
    removeOnInterrupt = 0;
}

void ReserveFileSpace(FILE* file, uint64_t bytes) {
#if defined(__linux__)
    // A file system in memory loses by it: it would take and clear every page before the writes fill
    // them.
    struct statfs system {};
    if (fstatfs(fileno(file), &system) != 0 || system.f_type == TMPFS_MAGIC) return;
    // The file's size stays what has been written. A refusal (a file system without the request) only
    // leaves the writes to place the blocks.
    if (bytes <= uint64_t(std::numeric_limits<off_t>::max()))
        (void)fallocate(fileno(file), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes));
#else
    (void)file;
    (void)bytes;
#endif
}

bool IsSameFile(const std::string& first, const std::string& second) {
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return FileIdentity(first, &a) && FileIdentity(second, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
#else
    struct stat a {}, b {};
    return stat(first.c_str(), &a) == 0 && stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
#endif
}
