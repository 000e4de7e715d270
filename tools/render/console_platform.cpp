#include "tools/render/console_platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define fileno _fileno
#define isatty _isatty
#else
#include <unistd.h>
#endif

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

StandardOutputToError::StandardOutputToError() {
    std::fflush(stdout);
    savedDescriptor = dup(fileno(stdout));
    if (savedDescriptor >= 0) dup2(fileno(stderr), fileno(stdout));
}

StandardOutputToError::~StandardOutputToError() {
    std::fflush(stdout);
    if (savedDescriptor < 0) return;
    dup2(savedDescriptor, fileno(stdout));
    close(savedDescriptor);
}
