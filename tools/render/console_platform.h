#pragma once

#include <cstdio>
#include <string>

// The few operating-system services the renderer needs beyond standard C++.

// The number of this process, to make temporary file names unique.
long CurrentProcessId();
// True when the stream is an interactive terminal.
bool IsTerminal(FILE* stream);
// Switches standard output to binary, so that the WAV bytes pass unchanged.
void SetStandardOutputBinary();
// True when both names reach one existing file, however named (a link, another path): the same device
// and inode, or on Windows the same volume and file index.
bool IsSameFile(const std::string& first, const std::string& second);
