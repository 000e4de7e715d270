#pragma once

#include <cstdio>

// The few operating-system services the renderer needs beyond standard C++.

// The number of this process, to make temporary file names unique.
long CurrentProcessId();
// True when the stream is an interactive terminal.
bool IsTerminal(FILE* stream);
// Switches standard output to binary, so that the WAV bytes pass unchanged.
void SetStandardOutputBinary();
