#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The few operating-system services the renderer needs beyond standard C++.

// The number of this process, to make temporary file names unique.
long CurrentProcessId();
// True when the stream is an interactive terminal.
bool IsTerminal(FILE* stream);
// Switches standard output to binary, so that the WAV bytes pass unchanged.
void SetStandardOutputBinary();
// Switches standard input to binary, so that a module read from it passes unchanged.
void SetStandardInputBinary();
// From now on an interrupt, a termination or a hang-up (SIGINT, SIGTERM, SIGHUP) removes the file at
// `path` before it ends the program as the signal would: a partial WAV is never left behind. One path
// at a time; KeepOnInterrupt forgets it.
void RemoveOnInterrupt(const std::string& path);
void KeepOnInterrupt();
// Tells the file system that the file will grow to `bytes`, so that it can lay it out in one piece
// rather than block by block as the writes come; its size and content stay as they are. Where the file
// system or the platform has no such request, nothing changes.
void ReserveFileSpace(FILE* file, uint64_t bytes);
// True when both names reach one existing file, however named (a link, another path): the same device
// and inode, or on Windows the same volume and file index.
bool IsSameFile(const std::string& first, const std::string& second);
