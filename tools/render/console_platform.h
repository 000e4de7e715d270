#pragma once

#include <cstdio>

// The few operating-system services the renderer needs beyond standard C++.

// The number of this process, to make temporary file names unique.
long CurrentProcessId();
// True when the stream is an interactive terminal.
bool IsTerminal(FILE* stream);
// Switches standard output to binary, so that the WAV bytes pass unchanged.
void SetStandardOutputBinary();

// While it lives, whatever is printed to standard output goes to standard error instead: it keeps the
// loader's summary lines out of a WAV stream on standard output.
class StandardOutputToError {
public:
    StandardOutputToError();
    ~StandardOutputToError();
    StandardOutputToError(const StandardOutputToError&) = delete;
    StandardOutputToError& operator=(const StandardOutputToError&) = delete;

private:
    int savedDescriptor = -1;
};
