#include "tools/render/console_platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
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
